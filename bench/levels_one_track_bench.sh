#!/usr/bin/env bash
# Builds and runs the benchmark of the levels of a disc of one 80-minute track
# (no display needed): plindor --pq-sheet against md5sum -c followed by
# ffmpeg's ebur128 filter, in a folder of its own, removed afterwards
# (PLINDOR_BENCH_KEEP=1 keeps it). PLINDOR_BENCH_ROUNDS sets the paired
# rounds (default 5).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed as the benchmark's peer" >&2; exit 1; }
bash "$ROOT/scripts/build.sh" --target LevelsOneTrackBench --target plindor >/dev/null
WORK="$(mktemp -d "${TMPDIR:-/tmp}/plindor-levels-one-track-bench.XXXXXX")"
[ -n "${PLINDOR_BENCH_KEEP:-}" ] && echo "keeping $WORK" || trap 'rm -rf "$WORK"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY PLINDOR_BENCH_DIR="$WORK" "$BUILD/bench/LevelsOneTrackBench" "$@"
