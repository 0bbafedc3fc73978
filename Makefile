# Gulpo: `make run` to play, `make test` to run every test.
# Both install whatever Debian packages are missing first.

BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
CMAKE_ARGS ?=

.PHONY: all deps configure build run test bench soak fuzz install clean assets web web-serve

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/gulpo

test: build web
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory soak-short

# The game as a web page: build-web/ holds everything a static web server
# needs (index.html, gulpo.js, gulpo.wasm and the game's files, packed).
# The labels' glyphs are drawn at build time by the desktop's own text
# renderer (a small native tool), so the page's text is the desktop's.
WEB_OUT    ?= build-web
WASM_BUILD ?= build-wasm
WEB_PORT   ?= 8000
# Debian's Emscripten runs its JavaScript optimiser on Debian's node-acorn.
EMSDK_ENV  := NODE_PATH=/usr/share/nodejs

web: configure
	@bash tools/install-deps.sh web
	@cmake --build $(BUILD) -j $(JOBS) --target gulpo-glyphs
	@$(EMSDK_ENV) emcmake cmake -S . -B $(WASM_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DGULPO_WEB_OUT=$(abspath $(WEB_OUT)) -DGULPO_GLYPHS_TOOL=$(abspath $(BUILD))/bin/gulpo-glyphs >/dev/null
	@$(EMSDK_ENV) cmake --build $(WASM_BUILD) -j $(JOBS) --target gulpo-web

web-serve: web
	@echo "Gulpo is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	@python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_OUT)

# Speed figures: the micro-benchmarks (a game tick with its drawing, the
# model steps, gulpo-sim's ticks a second), then every figure beside its goal
# and its baseline (bench/perf.sh: gulpo-sim, the tick, the window and its
# start-up beside a bare SDL program). Best run on an otherwise idle machine.
bench: configure
	@cmake -S . -B $(BUILD) -DGULPO_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target gulpo gulpo-sim gulpo-bench assets
	$(BUILD)/bin/gulpo-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	bash bench/perf.sh $(BUILD)

# Reliability: long random play under AddressSanitizer and
# UndefinedBehaviorSanitizer (`make test` runs a short one there too), the
# fuzzers (clang and libFuzzer), and the game's memory over a long session.
ASAN_BUILD       ?= build-asan
FUZZ_BUILD       ?= build-fuzz
SOAK_STEPS       ?= 10000000
SHORT_SOAK_STEPS ?= 200000
FUZZ_SECONDS     ?= 60
MEMCHECK_SECONDS ?= 3600

.PHONY: soak-build soak-short memcheck

soak-build: deps
	@cmake -S . -B $(ASAN_BUILD) -DGULPO_SANITIZE=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target gulpo-soak

soak: soak-build
	$(ASAN_BUILD)/bin/gulpo-soak $(SOAK_STEPS)

soak-short: soak-build
	$(ASAN_BUILD)/bin/gulpo-soak $(SHORT_SOAK_STEPS) --seed 2

fuzz: deps
	@bash tools/install-deps.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DGULPO_FUZZ=ON -DBUILD_TESTING=OFF \
	  -DGULPO_SANITIZE=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_script fuzz_picture
	@bash tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

memcheck: build
	bash bench/memory.sh $(MEMCHECK_SECONDS) $(BUILD)/bin/gulpo

# Installs the game, its files, its menu entry and icon under PREFIX
# (/usr/local unless told otherwise); DESTDIR=/some/root stages it there.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD) build-*
