#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: unit and GL tests, the platform
# contract and the end-to-end tests under private X servers (each test starts its own Xvfb or
# Xorg), the BMP Suite conformance run, and bounded fuzzer runs. Warnings are errors.
# Then the Windows build and its tests under Wine; then the sanitizer build runs the unit, GL
# and end-to-end tests again; then the browser build, its tests under node and in headless
# Chromium (its picture against the ci build's).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
jobs=$(nproc)

cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

# The Windows build, cross-built with mingw-w64; its tests run under Wine.
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

# The browser build (Emscripten): its preset gives emcc Debian's node modules.
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
ctest --preset web -j "$jobs"
