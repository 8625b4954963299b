#!/usr/bin/env bash
# Builds the benchmark preset and the Windows frame-rate program, and prints the table of
# figures against their references (headless Mesa GL for frames and decoders; a private Xvfb
# for the window, memory and frame-rate figures, Wine for the Windows build, headless Chromium
# and Lighthouse for the browser build).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target vermicor_frame_rate
cmake --preset web >/dev/null
cmake --build --preset web --target vermicor_site vermicor_yardstick vermicor_adapter_time
# Lighthouse for the page's scores, from npm, on Debian's Chromium (it downloads no browser).
if [[ ! -x build/lighthouse/node_modules/.bin/lighthouse ]]; then
  npm install --no-save --no-audit --no-fund --prefix build/lighthouse lighthouse@12.8.0 >/dev/null
fi
/usr/bin/python3 bench/report.py build/bench build/windows build/web
