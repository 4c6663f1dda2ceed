#!/usr/bin/env bash
# Builds and runs the DDP benchmark under a private X display.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" --target DDPBench >/dev/null
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-noreset" "$BUILD/bench/DDPBench"
fi
exec "$BUILD/bench/DDPBench"
