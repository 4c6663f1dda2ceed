#!/usr/bin/env bash
# Builds and runs the benchmark of opening DDP image sets of 10 minutes with
# 1 to 9,900 PQ entries (plindor --check-ddp and "Open DDP" below its window
# against md5sum -c, each step's time per entry), no display needed, in a
# folder of its own, removed afterwards (PLINDOR_BENCH_KEEP=1 keeps it).
# PLINDOR_BENCH_ROUNDS: paired rounds (>= 5, default 7).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" --target DDPEntriesBench --target plindor >/dev/null
WORK="$(mktemp -d "${TMPDIR:-/tmp}/plindor-ddp-entries-bench.XXXXXX")"
[ -n "${PLINDOR_BENCH_KEEP:-}" ] && echo "keeping $WORK" || trap 'rm -rf "$WORK"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY PLINDOR_BENCH_DIR="$WORK" "$BUILD/bench/DDPEntriesBench" "$@"
