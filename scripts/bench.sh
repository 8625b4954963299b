#!/usr/bin/env bash
# Builds the benchmark preset and prints the table of figures against their references
# (headless Mesa GL for frames and decoders; a private Xvfb for the window and memory figures).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
/usr/bin/python3 bench/report.py build/bench
