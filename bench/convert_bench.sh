#!/usr/bin/env bash
# Builds and runs the conversion benchmark (no display needed): the finish of
# an 80-minute project of 24-bit 96 kHz sources against sox converting the
# same sources, in a folder of its own, removed afterwards
# (PLINDOR_BENCH_KEEP=1 keeps it; the sources take 2.8 GB).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" --target ConvertBench >/dev/null
WORK="$(mktemp -d "${TMPDIR:-/tmp}/plindor-convert-bench.XXXXXX")"
[ -n "${PLINDOR_BENCH_KEEP:-}" ] && echo "keeping $WORK" || trap 'rm -rf "$WORK"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY PLINDOR_BENCH_DIR="$WORK" "$BUILD/bench/ConvertBench" "$@"
