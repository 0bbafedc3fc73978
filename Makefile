# Gulpo: `make run` to play, `make test` to run every test.
# Both install whatever Debian packages are missing first.

BUILD      ?= build
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
CMAKE_ARGS ?=

.PHONY: all deps configure build run test bench soak fuzz install clean assets

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/gulpo

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Speed figures: a game tick with its drawing, the model steps, and
# gulpo-sim's ticks a second. Best run on an otherwise idle machine.
bench: configure
	@cmake -S . -B $(BUILD) -DGULPO_BENCH=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target gulpo-bench
	$(BUILD)/bin/gulpo-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# Installs the game, its files, its menu entry and icon under PREFIX
# (/usr/local unless told otherwise); DESTDIR=/some/root stages it there.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD) build-*
