# A private X display for the tests, sourced by scripts/test.sh and
# scripts/tsan.sh: Xvfb on the first free display number of a range, kept
# alive across clients (-noreset), with a small window manager so windows get
# the usual desktop properties and focus. Sets DISPLAY; the caller's exit
# trap calls xdisplay_stop.

XVFB_PID=""
WM_PID=""

xdisplay_stop() {
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}

xdisplay_start() {  # first-number last-number
  local n
  for n in $(seq "$1" "$2"); do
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
  openbox >/dev/null 2>&1 &
  WM_PID=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
}
