#!/usr/bin/env bash
# Fuzzes the three image readers at once for MINUTES (default 10), the machine's cores shared
# among them, under AddressSanitizer and UndefinedBehaviorSanitizer. The corpora grow in
# build/fuzz-corpus/; prints executions, coverage and findings per reader, and fails on a finding.
# Usage: scripts/fuzz.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
scripts/setup.sh --test
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$(nproc)" --target fuzz_bmp fuzz_tga fuzz_raw
workers=$(( $(nproc) / 3 ))
(( workers >= 1 )) || workers=1
suite=../shared/testdata/bmpsuite
pids=()
for reader in bmp tga raw; do
  /usr/bin/python3 tests/fuzz/run_fuzzer.py "build/sanitize/fuzz_$reader" "$reader" \
    "$(( minutes * 60 ))" "build/fuzz-corpus/$reader" "$suite" --workers "$workers" \
    > "build/fuzz-$reader.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for reader in bmp tga raw; do head -n 1 "build/fuzz-$reader.log"; done
(( status == 0 )) || echo "vermicor: fuzz: findings or failures; see build/fuzz-*.log" >&2
exit "$status"
