# The two commands that matter: `make run` (set up this machine and start the game) and
# `make test` (set up this machine and pass every test). Everything else is a step of those.
JOBS ?= $(shell nproc)
CMAKE_QUIET = >/dev/null
# `make install` / `make uninstall`: the installation prefix, and a staging root when packaging.
PREFIX ?= /usr/local
DESTDIR ?=
VERSION := $(shell awk '/^project/ {print $$3; exit}' CMakeLists.txt)

.PHONY: all deps configure build build-linux build-asan build-win32 build-fuzz assets run run-win32 \
        test test-unit test-asan test-win32 test-e2e test-fuzz check bench fuzz clean \
        install uninstall deb dist dist-win32 test-packages package-build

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

# Playing needs only what builds and runs the Linux game (install-deps --run): no compilers for
# Windows, no wine, no test tools.
run:
	@bash scripts/install-deps --run
	@cmake --preset linux $(CMAKE_QUIET)
	@cmake --build build/linux -j$(JOBS)
	@bash scripts/make-assets build/linux build/game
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

# ---- Shipping ----------------------------------------------------------------------------
# `make install` and `make deb` install no packages: they check what the build needs and name
# what is missing (`make deps` installs everything).
package-build:
	@cmake --preset linux $(CMAKE_QUIET)
	@cmake --build build/linux -j$(JOBS)
	@bash scripts/make-assets build/linux build/game

install:
	@bash scripts/install-deps --check-install
	@$(MAKE) --no-print-directory package-build
	@PREFIX="$(PREFIX)" DESTDIR="$(DESTDIR)" bash scripts/install install

uninstall:
	@PREFIX="$(PREFIX)" DESTDIR="$(DESTDIR)" bash scripts/install uninstall

# build/torva_VERSION_ARCH.deb, for `apt install ./build/torva_*.deb`.
deb:
	@bash scripts/install-deps --check-deb
	@$(MAKE) --no-print-directory package-build
	@bash scripts/make-deb build/linux build/game build

# build/torva-VERSION.tar.gz: the sources of the commit checked out (git archive of HEAD).
dist:
	@mkdir -p build
	@git archive --format=tar.gz --prefix=torva-$(VERSION)/ -o build/torva-$(VERSION).tar.gz HEAD
	@echo build/torva-$(VERSION).tar.gz

# build/torva-VERSION-win32.zip: the game, the replay and preview tools and the level tools for
# 32-bit Windows, with the campaign.
dist-win32: build-win32 assets
	@bash scripts/make-dist-win32 build/win32 build/game build

# The .deb installed with apt on a clean Debian 12 (a debootstrap chroot), the game started there.
test-packages: deb
	@bash scripts/test-packages

clean:
	rm -rf build
