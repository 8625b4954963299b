#!/usr/bin/env bash
# Installs the Debian packages the demo needs to build and run (and, with --test, everything
# the tests need: X servers, Weston, xdotool, ImageMagick, Pillow, clang for the fuzzers, and
# the mingw-w64 toolchain and Wine for the Windows build; the Windows installer is a 32-bit
# program, so Wine's 32-bit half comes too, with Debian's i386 architecture; Emscripten,
# Chromium, Firefox ESR and a WebSocket client for the browser build, and what makes its site:
# Brotli and Pillow for Python, zopfli; the web servers the site's configurations are tested
# on (nginx and its brotli modules, Apache, Caddy) and openssl for their throwaway certificates;
# xscreensaver (and its GL visual chooser, packaged with
# its GL hacks) for the screen saver's tests; the arm64 cross compiler, qemu-user, and mmdebstrap
# with fakechroot, which make the arm64 build's sysroot). With --web:
# what building the browser build needs.
# Installs only what is missing; runs apt-get through sudo when not root.
set -euo pipefail

build=(cmake ninja-build g++ pkg-config libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
       libx11-dev libxrandr-dev libwayland-dev xfonts-base python3 git)
test=(libegl-dev libegl-mesa0 libgtest-dev libbenchmark-dev xvfb xdotool x11-utils x11-apps
      imagemagick python3 python3-pil pyflakes3 xserver-xorg-core xserver-xorg-video-dummy
      x11-xserver-utils openbox weston xwayland libdecor-0-plugin-1-cairo clang clang-format
      libclang-rt-14-dev valgrind heaptrack lintian desktop-file-utils appstream dpkg-dev
      wine wine64 wine32:i386 g++-mingw-w64-x86-64-posix googletest nsis icoutils
      emscripten python3-brotli zopfli chromium python3-websocket firefox-esr
      nginx libnginx-mod-http-brotli-static libnginx-mod-http-brotli-filter apache2 caddy openssl
      xscreensaver xscreensaver-gl
      g++-aarch64-linux-gnu qemu-user-static mmdebstrap fakechroot)
web=(cmake ninja-build g++ emscripten googletest python3 python3-brotli python3-pil zopfli)

wanted=("${build[@]}")
[[ "${1:-}" == "--test" ]] && wanted+=("${test[@]}")
[[ "${1:-}" == "--web" ]] && wanted=("${web[@]}")

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "vermicor: setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
