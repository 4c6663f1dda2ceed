# A private X display for the tests, sourced by scripts/test.sh, the
# sanitizer stages and scripts/own_display.sh: Xvfb on the first free display
# number of a range, kept alive across clients (-noreset), with a small window
# manager so windows get the usual desktop properties and focus. Sets DISPLAY;
# the caller's exit trap calls xdisplay_stop.
#
# Several callers may take numbers from one range at the same time: Xvfb
# claims a number by writing its process id into /tmp/.X<n>-lock, and a
# server that finds the number taken ends. A number counts as ours only once
# that file names our server; otherwise the next number is tried.

XVFB_PID=""
WM_PID=""

xdisplay_stop() {
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  WM_PID=""
  XVFB_PID=""
}

# Starts Xvfb on display n; succeeds once the server answers there and its
# lock file names it.
xdisplay_claim() {  # number
  local n="$1" pid owner
  Xvfb ":$n" -screen 0 1280x1024x24 -noreset -nolisten tcp >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 1; }
    owner=$(tr -d ' \n' 2>/dev/null <"/tmp/.X${n}-lock") || owner=""
    if [ "$owner" = "$pid" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      XVFB_PID=$pid
      export DISPLAY=":$n"
      return 0
    fi
    sleep 0.05
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 1
}

xdisplay_start() {  # first-number last-number
  local n
  XVFB_PID=""
  for n in $(seq "$1" "$2"); do
    { [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; } && continue
    xdisplay_claim "$n" && break
  done
  if [ -z "$XVFB_PID" ]; then
    echo "xdisplay: no free X display between :$1 and :$2" >&2
    return 1
  fi
  openbox >/dev/null 2>&1 &
  WM_PID=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
}
