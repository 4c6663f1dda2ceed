#!/usr/bin/env bash
# Builds and runs the DDP finish benchmark (no display needed) in a folder of
# its own, removed afterwards (PLINDOR_BENCH_KEEP=1 keeps it). Arguments: the
# source word lengths to run (default: 16 24).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" --target DDPBench >/dev/null
WORK="$(mktemp -d "${TMPDIR:-/tmp}/plindor-ddp-bench.XXXXXX")"
[ -n "${PLINDOR_BENCH_KEEP:-}" ] && echo "keeping $WORK" || trap 'rm -rf "$WORK"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY PLINDOR_BENCH_DIR="$WORK" "$BUILD/bench/DDPBench" "$@"
