#!/usr/bin/env bash
# Builds and runs the FTP upload benchmark against curl (no display needed;
# needs python3-pyftpdlib and curl, which scripts/setup.sh installs).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/build.sh" --target UploadBench >/dev/null
exec env -u DISPLAY -u WAYLAND_DISPLAY "$BUILD/bench/UploadBench" "$@"
