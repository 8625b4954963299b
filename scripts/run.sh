#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the demo. With --web: builds
# the browser build instead, serves its site on localhost (port 8000, or VERMICOR_WEB_PORT) as a
# static host should (scripts/serve.py: its precompressed files) and opens it in the desktop's
# browser where there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == "--web" ]]; then
  scripts/setup.sh --web
  cmake --preset web >/dev/null
  cmake --build --preset web --target vermicor_site
  port=${VERMICOR_WEB_PORT:-8000}
  address="http://127.0.0.1:$port/"
  echo "Vermicor is at $address (Ctrl+C stops the server)"
  if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]] && command -v xdg-open >/dev/null; then
    (sleep 1; xdg-open "$address" >/dev/null 2>&1 || true) &
  fi
  exec /usr/bin/python3 scripts/serve.py build/web/site "$port"
fi
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/vermicor
