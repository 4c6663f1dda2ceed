#!/usr/bin/env bash
# Builds and runs the levels benchmark (no display needed): LevelMeter over an
# 80-minute image against ffmpeg's ebur128 filter, with one worker and with
# every core, in a folder of its own, removed afterwards (PLINDOR_BENCH_KEEP=1
# keeps it). PLINDOR_BENCH_ROUNDS sets the paired rounds (default 5).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed as the benchmark's peer" >&2; exit 1; }
bash "$ROOT/scripts/build.sh" --target LevelsBench >/dev/null
WORK="$(mktemp -d "${TMPDIR:-/tmp}/plindor-levels-bench.XXXXXX")"
[ -n "${PLINDOR_BENCH_KEEP:-}" ] && echo "keeping $WORK" || trap 'rm -rf "$WORK"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY PLINDOR_BENCH_DIR="$WORK" "$BUILD/bench/LevelsBench" "$@"
