#!/usr/bin/env bash
# Builds the Debian 12 arm64 sysroot the arm64 build compiles and links against, and its tests run
# in under qemu-user: the -dev packages of the libraries the program and its tests use, and the
# libraries they load at run time (Mesa's drivers), with what these depend on, unpacked and not
# installed (no package's scripts run, nothing is executed for arm64).
# Usage: arm64-sysroot.sh [DIR] (default build/arm64/sysroot). Quick when DIR already holds what
# this script makes; after a change to the script, the sysroot is made again. Needs mmdebstrap
# (scripts/setup.sh --test) and Debian's mirror; runs as root, or as another user in
# mmdebstrap's fakechroot mode.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
root=$(realpath -m "${1:-$source/build/arm64/sysroot}")

# The build's libraries (SDL2, GL, GLU, EGL, X11, Xrandr, Wayland's client, GoogleTest; the cross
# compiler brings the C and C++ libraries' headers) and, at run time, Mesa's GL and EGL with
# llvmpipe.
packages=(libsdl2-dev libgl-dev libglu1-mesa-dev libegl-dev libx11-dev libxrandr-dev
          libwayland-dev libgtest-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0)
stamp="$root/.vermicor-sysroot"
want=$(sha256sum < "$source/scripts/arm64-sysroot.sh")  # made by this script, as it is now
if [[ -f "$stamp" && "$(cat "$stamp")" == "$want" ]]; then
  exit 0
fi

command -v mmdebstrap >/dev/null ||
  { echo "vermicor: arm64 sysroot: mmdebstrap is missing (run scripts/setup.sh --test)" >&2; exit 1; }
# The packages come from where this machine's apt takes its own: its enabled sources files.
source "$(dirname "$0")/apt_sources.sh"
apt_sources "arm64 sysroot"
echo "Building the arm64 sysroot in $root (once)"
rm -rf "$root.new"
mkdir -p "$(dirname "$root")"
# /lib, /bin and /sbin as links into /usr, as on an installed Debian 12: the programs' loader is
# /lib/ld-linux-aarch64.so.1.
mmdebstrap --quiet --variant=extract --architectures=arm64 \
  --setup-hook='for d in bin sbin lib; do mkdir -p "$1/usr/$d" && ln -s "usr/$d" "$1/$d"; done' \
  --include="$(IFS=,; echo "${packages[*]}")" --skip=cleanup/apt \
  bookworm "$root.new" "${sources[@]}" >/dev/null

# What the packages say about their shared libraries (the dependency each soname and symbol
# version needs), which dpkg keeps only for installed packages: gathered into DEBIAN/, where
# dpkg-shlibdeps looks for the records of a library that no installed package holds, so that
# the arm64 .deb's Depends come from the arm64 packages.
mkdir -p "$root.new/DEBIAN"
for deb in "$root.new"/var/cache/apt/archives/*.deb; do
  for record in symbols shlibs; do
    dpkg-deb --ctrl-tarfile "$deb" | tar -xO "./$record" >> "$root.new/DEBIAN/$record" 2>/dev/null ||
      true  # a package without shared libraries has neither
  done
done
# The downloaded packages go; the package lists stay, for the package test to resolve the arm64
# package's dependencies as apt on a fresh Debian 12 arm64 system would (apt-get -s).
rm -rf "$root.new/var/cache/apt"

# The linker and qemu's -L prefix look only inside the sysroot, so links that point at an absolute
# path (libfoo.so -> /lib/aarch64-linux-gnu/libfoo.so.1) must point there relatively instead.
find "$root.new" -type l -lname '/*' -print0 |
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -s -m --relative-to="$(dirname "$link")" "$root.new$target")" "$link"
  done
echo "$want" > "$root.new/.vermicor-sysroot"
rm -rf "$root"
mv "$root.new" "$root"
