#!/usr/bin/env bash
# Runs a command on an X display of its own: Xvfb and a window manager
# started for it alone and stopped when it ends. Tests that rely on the
# keyboard focus (the GUI scripts, the *InWindow unit tests) run side by side
# this way, each with its own focus, pointer and windows.
#
#   bash scripts/own_display.sh COMMAND [ARGUMENTS...]
#   bash scripts/own_display.sh --in-window COMMAND [ARGUMENTS...]
#
# With --in-window the display is started only for a GoogleTest process whose
# --gtest_filter names an *InWindow test (the launcher of the test
# executables, see tests/CMakeLists.txt); any other run of the command, the
# listing of the tests included, goes ahead on the caller's display.
#
# PLINDOR_OWN_DISPLAYS: the display numbers to take from, "first last"
# (default "1000 1499"). Callers may share a range: each number is claimed by
# one server only (scripts/xdisplay.sh).
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ "${1:-}" = --in-window ]; then
  shift
  own=0
  for arg in "$@"; do
    case "$arg" in
      --gtest_filter=*InWindow.*) own=1 ;;
    esac
  done
  [ "$own" = 1 ] || exec "$@"
fi
[ $# -gt 0 ] || { echo "usage: $0 [--in-window] COMMAND [ARGUMENTS...]" >&2; exit 2; }

source "$ROOT/scripts/xdisplay.sh"
trap xdisplay_stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# shellcheck disable=SC2086
xdisplay_start ${PLINDOR_OWN_DISPLAYS:-1000 1499} || exit 1
"$@"
