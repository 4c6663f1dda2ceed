#!/usr/bin/env bash
# Builds and runs the benchmark of "Export Tracks as WAV..." (no display
# needed) in a folder of its own, removed afterwards (PLINDOR_BENCH_KEEP=1
# keeps it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" --target ExportWavBench >/dev/null
WORK="$(mktemp -d "${TMPDIR:-/tmp}/plindor-export-wav-bench.XXXXXX")"
[ -n "${PLINDOR_BENCH_KEEP:-}" ] && echo "keeping $WORK" || trap 'rm -rf "$WORK"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY PLINDOR_BENCH_DIR="$WORK" "$BUILD/bench/ExportWavBench" "$@"
