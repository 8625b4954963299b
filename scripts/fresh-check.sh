#!/usr/bin/env bash
# A new user's first steps, for maintainers: makes a minimal Debian 12 root (mmdebstrap, from
# this machine's own apt sources and settings), puts a clean clone of the commit checked out
# here in it, and runs there nothing but the README's two commands: `scripts/run.sh` (the demo
# on an Xvfb this script starts, its start-up question answered No and the demo ended with
# Escape, by key presses) and `scripts/test.sh`. Then it prints what failed and what was
# missing. Downloads about 1 GB and takes about half an hour; not part of CI.
# Usage (as root: it chroots and mounts): fresh-check.sh [DIR]   (default /var/tmp/vermicor-fresh,
# made anew). The logs stay in DIR/logs.
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
dir=$(realpath -m "${1:-/var/tmp/vermicor-fresh}")
root="$dir/root" logs="$dir/logs"
caption="Dovrel's Vermicor OpenGL"
commit=$(git -C "$source" rev-parse HEAD)

[[ $(id -u) -eq 0 ]] || { echo "vermicor: fresh check: needs root (chroot, mounts)" >&2; exit 1; }
for tool in mmdebstrap Xvfb xdotool git unshare; do
  command -v "$tool" >/dev/null ||
    { echo "vermicor: fresh check: $tool is missing (run scripts/setup.sh --test)" >&2; exit 1; }
done
source "$(dirname "$0")/apt_sources.sh"
apt_sources "fresh check"

rm -rf "$dir"
mkdir -p "$logs"
echo "Making a minimal Debian 12 root in $root"
mmdebstrap --quiet --variant=minbase bookworm "$root" "${sources[@]}" > "$logs/mmdebstrap.log" 2>&1
# This machine's apt settings too (a mirror's snapshot dates, say), as its own apt runs with them.
cp -a /etc/apt/apt.conf.d/. "$root/etc/apt/apt.conf.d/"
git clone --quiet "$source" "$root/root/vermicor"
git -C "$root/root/vermicor" checkout --quiet "$commit"

# The demo's display: an Xvfb of this machine's, reached from the root through its abstract
# socket (the network namespace is shared).
xlog="$logs/xvfb.log"
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp > "$xlog" 2>&1 &
xvfb=$!
read -r -t 30 -u "$displayfd" number ||
  { echo "vermicor: fresh check: Xvfb did not start: $(cat "$xlog")" >&2; exit 1; }
export DISPLAY=":$number"
demo=""
cleanup() {
  [[ -n "$demo" ]] && kill "$demo" 2>/dev/null
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

# Runs a command in the root as a user would in a terminal there: /proc, /sys and /dev mounted in
# a mount namespace of its own, gone when the command ends.
in_root() {
  unshare --mount --propagation private -- bash -c '
    root=$1; shift
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    exec chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb DISPLAY="$DISPLAY" \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      bash -c "cd /root/vermicor && $*"' in_root "$root" "$@"
}

# A window's id by (a pattern of) its name, once it is on screen.
window() {
  local end=$((SECONDS + $2))
  while ((SECONDS < end)); do
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 | grep . && return 0
    sleep 1
  done
  return 1
}

failures=()
echo "Running scripts/run.sh in the root (installs, builds, starts the demo)"
in_root scripts/run.sh < /dev/null > "$logs/run.log" 2>&1 &
demo=$!
if box=$(window "Start FullScreen" 1800); then
  xdotool windowfocus --sync "$box" key Escape
  if wid=$(window "$caption" 60); then
    sleep 5  # a few seconds of frames
    xdotool windowfocus --sync "$wid" key Escape
  else
    failures+=("run.sh: no demo window after the start-up question was answered")
  fi
else
  failures+=("run.sh: no start-up question within 30 minutes")
fi
status=0
wait "$demo" || status=$?
demo=""
run_status=$status
((status == 0)) || failures+=("run.sh: ended with status $status")

echo "Running scripts/test.sh in the root"
status=0
in_root scripts/test.sh < /dev/null > "$logs/test.log" 2>&1 || status=$?
((status == 0)) || failures+=("test.sh: ended with status $status")
while IFS= read -r line; do
  failures+=("test.sh: failed: $line")
done < <(sed -n '/The following tests FAILED:/,/^Errors while running CTest/p' "$logs/test.log" |
         grep -E '^[[:space:]]+[0-9]+ - ' | sed 's/^[[:space:]]*//')

echo
echo "Fresh-root check of ${commit:0:12}, logs in $logs"
echo "  scripts/run.sh: ended with status $run_status"
echo "  scripts/test.sh: ended with status $status, its presets:"
grep -hE '^[0-9]+% tests passed' "$logs/test.log" | sed 's/^/    /' || true
# What a fresh machine lacked: commands and modules the scripts and tests asked for in vain.
missing=$(grep -hoE '[^ :]+: (command )?not found|No module named [^ ]+|Could not find [^.]+|Unable to locate package [^ ]+' \
          "$logs/run.log" "$logs/test.log" | sort | uniq -c || true)
if [[ -n "$missing" ]]; then
  echo "Missing:"
  echo "$missing" | sed 's/^/  /'
fi
if ((${#failures[@]} == 0)); then
  echo "Passed: both commands did what the README says."
  exit 0
fi
echo "Failed:"
printf '  %s\n' "${failures[@]}"
exit 1
