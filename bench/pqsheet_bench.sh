#!/usr/bin/env bash
# Builds and runs the PQ sheet's writing benchmark (no display needed) in a
# folder of its own, removed afterwards (PLINDOR_BENCH_KEEP=1 keeps it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" --target PQSheetBench --target PQSheetLargeBench --target plindor >/dev/null
WORK="$(mktemp -d "${TMPDIR:-/tmp}/plindor-pqsheet-bench.XXXXXX")"
[ -n "${PLINDOR_BENCH_KEEP:-}" ] && echo "keeping $WORK" || trap 'rm -rf "$WORK"' EXIT
status=0
env -u DISPLAY -u WAYLAND_DISPLAY PLINDOR_BENCH_DIR="$WORK" "$BUILD/bench/PQSheetBench" "$@" || status=$?
# The largest sheet: 99 tracks x 99 index points, the sheet alone and the
# whole plindor --pq-sheet run with its peak memory.
mkdir -p "$WORK/large"
env -u DISPLAY -u WAYLAND_DISPLAY PLINDOR_BENCH_DIR="$WORK/large" "$BUILD/bench/PQSheetLargeBench" "$@" || status=$?
exit $status
