#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under a private X
# display (the program's windows and progress windows need one).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PLINDOR_BUILD_DIR:-$ROOT/build}"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh"

XVFB_PID=""
WM_PID=""
cleanup() {
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

# A display of our own, kept alive across clients (-noreset).
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
    Xvfb ":$n" -screen 0 1280x1024x24 -noreset -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    break
  fi
done
for _ in $(seq 1 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
# A small window manager, so windows get the usual desktop properties and focus.
openbox >/dev/null 2>&1 &
WM_PID=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

cd "$BUILD"
ctest --output-on-failure -j "$(nproc)" "$@"

# A whole run (no ctest arguments) also builds the fuzz targets and runs each
# briefly over its seeds and regression inputs (scripts/fuzz.sh).
if [ $# -eq 0 ] && [ "${PLINDOR_SKIP_FUZZ:-0}" != 1 ]; then
  FUZZ_SECONDS="${FUZZ_SECONDS:-20}" bash "$ROOT/scripts/fuzz.sh"
fi

# A whole run also replays the virtual-disc regression inputs and the corpus
# the fuzz step grew under valgrind (seconds: about 700 inputs in 10 s;
# scripts/valgrind_cdio.sh), for libcdio, which no sanitizer sees into;
# PLINDOR_SKIP_VALGRIND=1 leaves it out.
if [ $# -eq 0 ] && [ "${PLINDOR_SKIP_VALGRIND:-0}" != 1 ]; then
  bash "$ROOT/scripts/valgrind_cdio.sh"
fi

# A whole run also builds the recorder's tests with ThreadSanitizer and runs
# them on the display above (scripts/tsan.sh); PLINDOR_SKIP_TSAN=1 leaves it out.
if [ $# -eq 0 ] && [ "${PLINDOR_SKIP_TSAN:-0}" != 1 ]; then
  bash "$ROOT/scripts/tsan.sh"
fi
