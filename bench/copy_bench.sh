#!/usr/bin/env bash
# Builds and runs the Copy CD benchmark under a private X display.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" --target CopyCDBench >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-noreset" "$BUILD/bench/CopyCDBench"
fi
exec "$BUILD/bench/CopyCDBench"
