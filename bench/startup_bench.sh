#!/usr/bin/env bash
# Builds and runs the start-up benchmark (no display needed; needs
# python3-pyftpdlib and curl): plindor --help and the upload benchmark's
# fresh-process upload, side by side with a build of an older commit.
#
#   bash bench/startup_bench.sh <build folder of the old commit>
#
# The old build needs its plindor and bench/UploadBench, e.g.
#   git worktree add --detach ../old 06b6153 && (cd ../old && bash scripts/build.sh --target plindor --target UploadBench)
# (06b6153: the last commit before the PQ sheet and the levels came in). It
# works in a fresh folder of its own (mktemp -d), removed at the end unless
# PLINDOR_BENCH_KEEP=1.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
[ $# -eq 1 ] || { echo "usage: $0 <build folder of the old commit>" >&2; exit 2; }
OLD="$(cd "$1" && pwd)"
bash "$ROOT/scripts/build.sh" --target StartupBench --target UploadBench --target plindor >/dev/null
WORK="$(mktemp -d "${TMPDIR:-/tmp}/plindor-startup-bench.XXXXXX")"
[ -n "${PLINDOR_BENCH_KEEP:-}" ] && echo "keeping $WORK" || trap 'rm -rf "$WORK"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY PLINDOR_BENCH_DIR="$WORK" "$BUILD/bench/StartupBench" "$OLD"
