#!/usr/bin/env bash
# Builds and runs the burner's render benchmark (no display needed).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" --target RenderBench >/dev/null
exec "$BUILD/bench/RenderBench"
