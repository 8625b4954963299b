#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: unit and GL tests, the platform
# contract and the end-to-end tests under private X servers (each test starts its own Xvfb or
# Xorg), and the BMP Suite conformance run. Warnings are errors.
# Then the headless build (no window system): the core's tests, the contract, its frames (the
# first against the ci build's); the Windows build and its tests under Wine; then the sanitizer
# build runs the unit, GL and end-to-end tests again, and bounded fuzzer runs; then the browser
# build, its tests under node and in headless Chromium (its picture against the ci build's);
# then the arm64 build, its tests under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
jobs=$(nproc)

# Configures, builds and tests one preset.
preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
}

preset ci
# The fifth layer, with no window system: the recipe of docs/ARCHITECTURE.md kept true.
preset headless
# The Windows build, cross-built with mingw-w64; its tests run under Wine.
preset windows
preset sanitize
# The browser build (Emscripten): its preset gives emcc Debian's node modules.
preset web
# The arm64 build (a Raspberry Pi's), cross-built against a Debian 12 arm64 sysroot (made on the
# first run); its tests run under qemu-user, its picture against the ci build's.
preset arm64
