#!/usr/bin/env bash
# Builds and runs the benchmark of opening an 80-minute DDP image set made
# elsewhere (read, verify, project) against md5sum over the same files, warm
# cache (no display needed), in a folder of its own, removed afterwards
# (PLINDOR_BENCH_KEEP=1 keeps it). PLINDOR_BENCH_ROUNDS: paired rounds (>= 5, default 7).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" --target DDPVerifyBench >/dev/null
WORK="$(mktemp -d "${TMPDIR:-/tmp}/plindor-ddp-verify-bench.XXXXXX")"
[ -n "${PLINDOR_BENCH_KEEP:-}" ] && echo "keeping $WORK" || trap 'rm -rf "$WORK"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY PLINDOR_BENCH_DIR="$WORK" "$BUILD/bench/DDPVerifyBench" "$@"
