# The two commands that matter: `make run` (set up this machine and start the game) and
# `make test` (set up this machine and pass every test). Everything else is a step of those.
JOBS ?= $(shell nproc)
CMAKE_QUIET = >/dev/null

.PHONY: all deps configure build build-linux build-asan build-win32 build-fuzz assets run run-win32 \
        test test-unit test-asan test-win32 test-e2e test-fuzz check bench fuzz clean

all: build

deps:
	@bash scripts/install-deps

build-linux: deps
	@cmake --preset linux $(CMAKE_QUIET)
	@cmake --build build/linux -j$(JOBS)

build-asan: deps
	@cmake --preset linux-asan $(CMAKE_QUIET)
	@cmake --build build/linux-asan -j$(JOBS)

build-win32: deps
	@cmake --preset win32 $(CMAKE_QUIET)
	@cmake --build build/win32 -j$(JOBS)

build-fuzz: deps
	@cmake --preset fuzz $(CMAKE_QUIET)
	@cmake --build build/fuzz -j$(JOBS)

build: build-linux build-win32

# The game's data folder: build/game holds `assets/` and is the current directory of `make run`.
assets: build-linux
	@bash scripts/make-assets build/linux build/game

run: assets
	cd build/game && ../linux/torva

run-win32: build-win32 assets
	cd build/game && WINEDEBUG=-all wine ../win32/torva.exe

test: deps
	@bash scripts/run-tests

check:
	@bash scripts/check-layering

bench: build-linux build-win32
	@bash scripts/run-bench

fuzz: build-fuzz
	@bash scripts/run-fuzz long

clean:
	rm -rf build
