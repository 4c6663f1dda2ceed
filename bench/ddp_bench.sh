#!/usr/bin/env bash
# Builds and runs the DDP finish benchmark (no display needed). Arguments:
# the source word lengths to run (default: 16 24).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" --target DDPBench >/dev/null
exec env -u DISPLAY -u WAYLAND_DISPLAY "$BUILD/bench/DDPBench" "$@"
