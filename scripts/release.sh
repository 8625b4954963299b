#!/usr/bin/env bash
# Makes a release of the commit checked out here, in dist/: the amd64 and arm64 Debian packages,
# the Windows zip and installer, the site's zip, the source archive, SHA256SUMS and RELEASE.md.
# Everything is built from a fresh clone of the commit (build/release-work/), with the release
# presets; the package tests then run on the very files in dist/ (each .deb unpacked and run,
# the arm64 one under qemu-user; the zip and the installer under Wine; the site's zip from a file:
# URL), and only then are the sums written. A tree with uncommitted changes is refused.
#
# --check makes the release a second time, from another clone in another folder, with the other
# umask, another time zone and locale, another number of jobs, minutes later, and compares every
# file in dist/ with the second build's: the table shows both sums, and any difference fails.
#
# Usage: scripts/release.sh [--check] [--jobs N]
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
check=false
jobs=$(nproc)
while [[ $# -gt 0 ]]; do
  case "$1" in
    --check) check=true ;;
    --jobs)
      [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || { echo "vermicor: release: --jobs: needs a number" >&2; exit 2; }
      jobs=$2
      shift ;;
    --help)
      sed -n '2,13s/^# \{0,1\}//p' "$0"
      exit 0 ;;
    *) echo "vermicor: release: $1: unknown option; try --help" >&2; exit 2 ;;
  esac
  shift
done

fail() {
  echo "vermicor: release: $*" >&2
  exit 1
}

# run LOG WHAT COMMAND...: runs COMMAND with its output in LOG; if it fails, says WHAT failed,
# the command, the log's last lines and where the log is, and ends the release.
run() {
  local log=$1 what=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  if ! "$@" >"$log" 2>&1; then
    {
      echo "vermicor: release: $what failed, in $PWD:"
      echo "  \$$(printf ' %q' "$@")"
      tail -n 30 "$log"
    } >&2
    fail "$what failed (the whole output: $log)"
  fi
}

# A release is a commit: changes that are not committed would be in no clone of it.
git rev-parse --verify -q HEAD >/dev/null || fail "not a git clone, or no commit checked out"
[[ -z "$(git status --porcelain --untracked-files=no)" ]] ||
  fail "the tree has uncommitted changes (git status); commit or stash them first"
commit=$(git rev-parse HEAD)
scripts/setup.sh --test

work=$top/build/release-work
presets=(release release-windows release-web release-arm64)

# build CLONE OUT JOBS: clones the commit into CLONE, builds every preset there with JOBS jobs,
# and leaves the release's files in OUT; each step's output is in OUT-logs/.
build() {
  local clone=$1 out=$2 jobs=$3
  local logs=$out-logs
  rm -rf "$clone" "$out" "$logs"
  mkdir -p "$(dirname "$clone")" "$out"
  git clone --quiet --no-checkout "$top" "$clone"
  git -C "$clone" checkout --quiet --detach "$commit"
  local preset
  for preset in "${presets[@]}"; do
    echo "Building $preset in $clone"
    (cd "$clone" && run "$logs/$preset-configure.log" "the $preset configuration" cmake --preset "$preset" &&
      run "$logs/$preset-build.log" "the $preset build" cmake --build --preset "$preset" -j "$jobs") || exit 1
    # The Linux builds' package is the .deb; the others' generators are their CPACK_GENERATOR.
    # CPack's tar and makensis convert file names through the locale's character type, which
    # in the C locale fails on a folder's non-ASCII letters: a UTF-8 one, whatever LANG is.
    local generators=()
    [[ "$preset" == release || "$preset" == release-arm64 ]] && generators=(-G DEB)
    (cd "$clone/build/$preset" && LC_CTYPE=C.UTF-8 run "$logs/$preset-cpack.log" "cpack in build/$preset" \
      cpack "${generators[@]}" -B "$clone/build/packages-$preset") || exit 1
    find "$clone/build/packages-$preset" -maxdepth 1 -type f -exec cp {} "$out" \;
  done
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$clone/build/release/CMakeCache.txt")
  git -C "$clone" archive --format=tar.gz --prefix="vermicor-$version/" \
    -o "$out/vermicor-$version-source.tar.gz" "$commit"
}

clone=$work/vermicor
echo "Releasing commit $commit"
(umask 022; export TZ=UTC LANG=C; unset LC_ALL; build "$clone" "$work/dist" "$jobs")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$clone/build/release/CMakeCache.txt")
files=("vermicor_${version}_amd64.deb" "vermicor_${version}_arm64.deb"
       "vermicor-$version-win64.zip" "vermicor-$version-win64.exe" "vermicor-$version-web.zip"
       "vermicor-$version-source.tar.gz")
for file in "${files[@]}"; do
  [[ -f "$work/dist/$file" ]] || fail "the build made no $file"
done
rm -rf dist
mkdir dist
for file in "${files[@]}"; do cp "$work/dist/$file" dist/; done

# describe DIR: writes SHA256SUMS and RELEASE.md beside the release's files in DIR.
describe() {
  (cd "$1" && sha256sum "${files[@]}" > SHA256SUMS)
  date=$(TZ=UTC0 git log -1 --date=format-local:'%Y-%m-%d %H:%M:%S UTC' --format=%cd "$commit")
  {
    echo "# Vermicor $version"
    echo
    echo "Made from commit $commit ($date) by \`scripts/release.sh\`."
    echo
    echo "| file | what it is for |"
    echo "|---|---|"
    echo "| vermicor_${version}_amd64.deb | Debian 12 and Ubuntu on x86-64: \`sudo apt install ./vermicor_${version}_amd64.deb\` |"
    echo "| vermicor_${version}_arm64.deb | Raspberry Pi 4 and 5 (64-bit Raspberry Pi OS) and Debian 12 on arm64: \`sudo apt install ./vermicor_${version}_arm64.deb\` |"
    echo "| vermicor-$version-win64.zip | 64-bit Windows: unzip anywhere and run vermicor.exe |"
    echo "| vermicor-$version-win64.exe | 64-bit Windows: the installer (Start-menu entry, uninstaller) |"
    echo "| vermicor-$version-web.zip | the browser: one folder with one index.html, to open as a file or to put on any web host |"
    echo "| vermicor-$version-source.tar.gz | the sources of the commit |"
    echo "| SHA256SUMS | the SHA-256 of each file above |"
    echo
    echo "To verify a download, in the folder that holds it and SHA256SUMS:"
    echo
    echo "    sha256sum --ignore-missing -c SHA256SUMS"
    echo
    echo "Every file is the same bytes whoever builds it: clone the repository, check out the commit"
    echo "above and run \`scripts/release.sh\` on Debian 12; its dist/ then holds these same files."
    echo
    echo "## What $version brings"
    awk -v heading="## $version " 'index($0, "## ") == 1 { inside = index($0, heading) == 1; next }
                                   inside' CHANGELOG.md
  } > "$1/RELEASE.md"
}

# The package tests, on the files in dist/, from the clone's own tests.
tests() {
  local log=$work/tests-$((++test_run)).log
  echo "Testing dist/: $*"
  if ! (cd "$clone" && env "$@") >"$log" 2>&1; then
    {
      echo "vermicor: release: a package test failed, in $clone:"
      echo "  \$$(printf ' %q' env "$@")"
      tail -n 30 "$log"
    } >&2
    fail "a package test failed on the files in dist/ (the whole output: $log); no SHA256SUMS"
  fi
}
test_run=0
sysroot=$clone/build/release-arm64/sysroot
tests VERMICOR_DEB="$top/dist/vermicor_${version}_amd64.deb" \
  /usr/bin/python3 tests/sdl/test_package.py build/release DebianPackage
tests VERMICOR_DEB="$top/dist/vermicor_${version}_arm64.deb" \
  VERMICOR_EMULATOR="qemu-aarch64-static -L '${sysroot//\'/\'\\\'\'}'" \
  /usr/bin/python3 tests/sdl/test_package.py build/release-arm64 "$sysroot" DebianPackage
# Each .deb installed with apt into a minimal Debian 12 root (chroot and mounts: as root only).
if [[ $(id -u) -eq 0 ]]; then
  tests VERMICOR_DEB="$top/dist/vermicor_${version}_amd64.deb" \
    /usr/bin/python3 tests/sdl/test_install.py build/release
  tests VERMICOR_DEB="$top/dist/vermicor_${version}_arm64.deb" \
    /usr/bin/python3 tests/sdl/test_install.py build/release-arm64
else
  echo "Not root: the .debs are not installed into a minimal root (tests/sdl/test_install.py)"
fi
tests VERMICOR_WINDOWS_ZIP="$top/dist/vermicor-$version-win64.zip" \
  VERMICOR_WINDOWS_INSTALLER="$top/dist/vermicor-$version-win64.exe" \
  /usr/bin/python3 tests/windows/test_wine.py build/release-windows/vermicor.exe - "$version" - \
  Package Installer
tests VERMICOR_WEB_ZIP="$top/dist/vermicor-$version-web.zip" \
  /usr/bin/python3 tests/web/test_page.py build/release-web "$version" SiteZip

describe dist

if $check; then
  # A folder with a space and non-ASCII letters: the path makes no difference either.
  again="$work/check/Mes projets/démo vermicor"
  other=$(( jobs > 1 ? jobs / 2 : 1 ))
  echo "Building again, in $again, umask 002, TZ=XST-13:45, LANG=C.UTF-8, $other jobs"
  (umask 002; export TZ=XST-13:45 LANG=C.UTF-8; unset LC_ALL; build "$again" "$work/dist-again" "$other"
   describe "$work/dist-again")
fi
files+=(SHA256SUMS RELEASE.md)

# The table: each file, its size and sum (and with --check, the second build's sum).
status=0
printf '\n| file | bytes | sha256 |%s\n|---|---:|---|%s\n' "$($check && echo ' second build |')" "$($check && echo '---|')"
for file in "${files[@]}"; do
  sum=$(sha256sum < "dist/$file" | cut -d' ' -f1)
  row="| $file | $(stat -c %s "dist/$file") | \`$sum\` |"
  if $check; then
    second=$(sha256sum < "$work/dist-again/$file" | cut -d' ' -f1)
    if [[ "$second" == "$sum" ]]; then row+=" the same |"; else row+=" \`$second\` (differs) |"; status=1; fi
  fi
  echo "$row"
done
echo
echo "dist/ holds the release of vermicor $version (commit $commit)."
$check && { [[ $status -eq 0 ]] && echo "Both builds gave the same bytes." || echo "vermicor: release: the two builds differ" >&2; }
exit $status
