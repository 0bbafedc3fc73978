# Gulpo: `make run` to play, `make test` to run every test.
# Each installs the Debian packages it needs first, and only those:
# `make run` what the game needs, `make test` the test tools too.

BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
CMAKE_ARGS ?=

.PHONY: all deps game build run test check bench soak fuzz install deb clean web web-serve board

# Configures $(BUILD) with the tests on or off; the game's own files are
# built the same either way, so switching costs no rebuild.
configure = cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DBUILD_TESTING=$(1) $(CMAKE_ARGS) >/dev/null

# Builds targets quietly: one line to say what is going on, the compiler's
# chatter in a log that is shown only when something fails.
quiet_build = @echo "$(2)"; \
	cmake --build $(BUILD) -j $(JOBS) --target $(1) >$(BUILD)/build.log 2>&1 || \
	{ tail -n 40 $(BUILD)/build.log; echo "make: the build failed; all of it is in $(BUILD)/build.log" >&2; exit 1; }

all: build

deps:
	@bash tools/install-deps.sh

# The game and its pictures and sounds: all that running it needs.
game: deps
	@$(call configure,OFF)
	$(call quiet_build,gulpo assets,Building the game in $(BUILD)/ (the first time compiles all of it; later only what changed)...)

# The game, gulpo-sim and the files: what `make install` installs.
build: deps
	@$(call configure,OFF)
	$(call quiet_build,gulpo gulpo-sim assets gulpo-docs,Building the game and gulpo-sim in $(BUILD)/...)

run: game
	@$(BUILD)/bin/gulpo

test: deps
	@bash tools/install-deps.sh test board
	@$(call configure,ON)
	$(call quiet_build,all,Building the game and its tests in $(BUILD)/...)
	@$(MAKE) --no-print-directory web
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory soak-short

# The inner loop: the fast tests only (no X server, no browser, no long
# runs); `make test` runs them all.
check: deps
	@bash tools/install-deps.sh test board
	@$(call configure,ON)
	$(call quiet_build,all,Building the game and its tests in $(BUILD)/...)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE 'window|web|slow'

# The game as a web page: build-web/ holds everything a static web server
# needs (index.html, gulpo.js, gulpo.wasm and the game's files, packed).
# The labels' glyphs are drawn at build time by the desktop's own text
# renderer (a small native tool), so the page's text is the desktop's.
WEB_OUT    ?= build-web
WASM_BUILD ?= build-wasm
WEB_PORT   ?= 8000
# Debian's Emscripten runs its JavaScript optimiser on Debian's node-acorn.
EMSDK_ENV  := NODE_PATH=/usr/share/nodejs

# The page is built for size: its whole download must stay under 1 MB, and
# a game tick costs far too little for -O3's speed to show in a browser.
# (It builds its glyph tool in $(BUILD), configured as it is.) One line
# says what is going on; the chatter goes to $(WASM_BUILD)/build.log, whose
# end is shown only when something fails.
web: deps
	@bash tools/install-deps.sh web
	@echo "Building the web page in $(WEB_OUT)/ (several minutes the first time)..."
	@mkdir -p $(WASM_BUILD)
	@{ { test -f $(BUILD)/CMakeCache.txt || $(call configure,OFF); } && \
	  cmake --build $(BUILD) -j $(JOBS) --target gulpo-glyphs && \
	  $(EMSDK_ENV) emcmake cmake -S . -B $(WASM_BUILD) -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF \
	    -DGULPO_WEB_OUT=$(abspath $(WEB_OUT)) -DGULPO_GLYPHS_TOOL=$(abspath $(BUILD))/bin/gulpo-glyphs && \
	  $(EMSDK_ENV) cmake --build $(WASM_BUILD) -j $(JOBS) --target gulpo-page; } >$(WASM_BUILD)/build.log 2>&1 || \
	{ tail -n 40 $(WASM_BUILD)/build.log; echo "make: the page's build failed; all of it is in $(WASM_BUILD)/build.log" >&2; exit 1; }

# The hi-score board with the game's page under /play/, on one origin, with
# its defaults: http://127.0.0.1:8080/, entries in
# $XDG_DATA_HOME/gulpo-board/board.db. BOARD_ARGS adds options (--db
# postgresql://..., --listen HOST:PORT).
BOARD_ARGS ?=
board: web
	@bash tools/install-deps.sh board
	@$(call configure,OFF)
	$(call quiet_build,gulpo-board assets,Building gulpo-board in $(BUILD)/...)
	@echo "The board is at http://127.0.0.1:8080/ and the game at /play/ (Ctrl+C stops it)"
	@$(BUILD)/bin/gulpo-board serve --web $(WEB_OUT) $(BOARD_ARGS)

web-serve: web
	@echo "Gulpo is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	@python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_OUT)

# Speed figures: the micro-benchmarks (a game tick with its drawing, the
# model steps, gulpo-sim's ticks a second), then every figure beside its goal
# and its baseline (bench/perf.sh: gulpo-sim, the tick, the window and its
# start-up beside a bare SDL program, the web page in headless Chromium beside
# a bare canvas page), and the hi-score board's (bench/board.sh: submissions a
# second, a one-hour game's answer time under load, memory).
# Best run on an otherwise idle machine.
bench: deps
	@bash tools/install-deps.sh bench board test
	@$(call configure,OFF)
	@cmake -S . -B $(BUILD) -DGULPO_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target gulpo gulpo-sim gulpo-bench assets gulpo-board gulpo-board-load
	@$(MAKE) --no-print-directory web
	$(BUILD)/bin/gulpo-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	bash bench/perf.sh $(BUILD)
	bash bench/board.sh $(BUILD)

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
	@bash tools/install-deps.sh test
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

memcheck: game
	@bash tools/install-deps.sh test
	bash bench/memory.sh $(MEMCHECK_SECONDS) $(BUILD)/bin/gulpo

# Installs the game, its files, its menu entry and icon under PREFIX
# (/usr/local unless told otherwise); DESTDIR=/some/root stages it there.
# gulpo-board and its systemd unit (installed, not enabled) come too where
# the board's libraries are installed (`make board` or `make test` installs
# them): gulpo-docs builds the board for its manual page.
# Installs no Debian package: when one the build needs is missing, it says
# so and stops (`make` installs them).
install:
	@$(call configure,OFF) || { echo "make install: run \`make\` first to install what the build needs" >&2; exit 1; }
	$(call quiet_build,gulpo gulpo-sim assets gulpo-docs,Building the game and gulpo-sim in $(BUILD)/...)
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package gulpo_VERSION_ARCH.deb, built in its own folder with
# Debian's build flags and layout (/usr/games, /usr/share/games/gulpo),
# checked with lintian, unpacked in a scratch root and started there.
DEB_BUILD ?= build-deb
DEB_FLAGS  = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get

deb: deps
	@bash tools/install-deps.sh deb board
	@cmake -S . -B $(DEB_BUILD) -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DGULPO_INSTALL_DATADIR=share/games/gulpo \
	  -DGULPO_SYSTEMD_UNITDIR=/lib/systemd/system \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" $(CMAKE_ARGS) >/dev/null
	@$(MAKE) --no-print-directory BUILD=$(DEB_BUILD) deb-package

.PHONY: deb-package
deb-package:
	$(call quiet_build,gulpo gulpo-sim gulpo-board assets gulpo-docs,Building the game for the package in $(BUILD)/...)
	@cd $(BUILD) && rm -f gulpo_*.deb && cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
	@bash packaging/check_deb.sh $(BUILD)/gulpo_*.deb

clean:
	rm -rf $(BUILD) build-*
