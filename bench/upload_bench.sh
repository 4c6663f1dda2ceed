#!/usr/bin/env bash
# Builds and runs the FTP upload benchmark against curl (no display needed;
# needs python3-pyftpdlib and curl, which scripts/setup.sh installs). It works
# in a fresh folder of its own (mktemp -d), removed at the end; with
# PLINDOR_BENCH_KEEP=1 the folder and its generated set are kept, and
# PLINDOR_BENCH_WORK=<that folder> reuses them.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" --target UploadBench >/dev/null
if [ -z "${PLINDOR_BENCH_WORK:-}" ]; then
  PLINDOR_BENCH_WORK="$(mktemp -d "${TMPDIR:-/tmp}/plindor-upload-bench.XXXXXX")"
  if [ "${PLINDOR_BENCH_KEEP:-0}" = 1 ]; then
    echo "working in $PLINDOR_BENCH_WORK (kept)"
  else
    trap 'rm -rf "$PLINDOR_BENCH_WORK"' EXIT
  fi
fi
export PLINDOR_BENCH_WORK
env -u DISPLAY -u WAYLAND_DISPLAY "$BUILD/bench/UploadBench" "$@"
