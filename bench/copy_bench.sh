#!/usr/bin/env bash
# Builds and runs the Copy CD benchmark under a private X display, in a
# folder of its own, removed afterwards (PLINDOR_BENCH_KEEP=1 keeps it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" --target CopyCDBench >/dev/null
WORK="$(mktemp -d "${TMPDIR:-/tmp}/plindor-copy-bench.XXXXXX")"
[ -n "${PLINDOR_BENCH_KEEP:-}" ] && echo "keeping $WORK" || trap 'rm -rf "$WORK"' EXIT
export PLINDOR_BENCH_DIR="$WORK"
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-noreset" "$BUILD/bench/CopyCDBench"
else
  "$BUILD/bench/CopyCDBench"
fi
