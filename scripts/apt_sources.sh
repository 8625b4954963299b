# Sourced by the scripts that make a Debian 12 root with mmdebstrap (arm64-sysroot.sh,
# fresh-check.sh): `apt_sources WHAT` sets the array `sources` to this machine's enabled apt
# sources files, where its own apt takes its packages, or ends the script with one line
# (`vermicor: WHAT: ...`) when there are none.
apt_sources() {
  sources=()
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" ]] && grep -q '^[^#[:space:]]' "$file" && sources+=("$file")
  done
  [[ ${#sources[@]} -gt 0 ]] ||
    { echo "vermicor: $1: no apt sources in /etc/apt to take the packages from" >&2; exit 1; }
}
