#!/usr/bin/env bash
# Tries the program on this computer without the manufacturer: starts the test
# web service and FTP server of tests/servers on 127.0.0.1 and a virtual
# recorder with a blank CD-R, writes their settings into a private settings
# folder (a temporary XDG_CONFIG_HOME and XDG_CACHE_HOME; the user's own
# settings and cache are never read or written), starts the program against
# them, and stops the servers when it quits.
#
# Any customer and project identifiers pass Step 1; Step 2 burns onto the
# virtual recorder; Step 3 uploads into the FTP server's folder.
#
#   PLINDOR_TRY_KEEP=1      keeps the temporary folder (the uploaded set, the
#                           virtual disc, the servers' logs) and prints it
#   PLINDOR_TRY_PROGRAM=... runs that program instead of building and
#                           starting plindor (for the script's own test)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SERVERS="$ROOT/tests/servers"

if [ -n "${PLINDOR_TRY_PROGRAM:-}" ]; then
  PROGRAM="$PLINDOR_TRY_PROGRAM"
else
  bash "$ROOT/scripts/setup.sh"
  bash "$ROOT/scripts/build.sh" --target plindor
  PROGRAM="${PLINDOR_BUILD_DIR:-$ROOT/build}/plindor"
fi

TRY="$(mktemp -d "${TMPDIR:-/tmp}/plindor-try.XXXXXX")"
SERVER_PIDS=()
finish() {
  local pid
  for pid in "${SERVER_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${SERVER_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "${PLINDOR_TRY_KEEP:-0}" = 1 ]; then
    echo "try: kept $TRY (ftp-root: the uploaded files; recorder: the virtual disc)"
  else
    rm -rf "$TRY"
  fi
}
trap finish EXIT
trap 'exit 130' INT TERM

# Starts a server of tests/servers; it prints "READY <port>" once it listens.
# Sets PORT. Servers end by themselves after a day at the latest.
start_server() {  # name script args...
  local name="$1" script="$2" out="$TRY/$1.out" pid
  shift 2
  /usr/bin/python3 "$script" "$@" --lifetime 86400 >"$out" 2>&1 &
  pid=$!
  SERVER_PIDS+=("$pid")
  PORT=""
  for _ in $(seq 1 200); do
    PORT=$(sed -n 's/^READY \([0-9][0-9]*\)$/\1/p' "$out" | head -n 1)
    [ -n "$PORT" ] && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "try: the $name did not start:" >&2
      cat "$out" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "try: the $name did not get ready" >&2
  exit 1
}

FTP_USER="try"
FTP_PASSWORD="try-password"
REMOTE_DIR="try-project"
mkdir -p "$TRY/ftp-root" "$TRY/recorder" "$TRY/config/Zelvo_Plindor" "$TRY/cache"

start_server "FTP server" "$SERVERS/ftp_server.py" --root "$TRY/ftp-root" --user "$FTP_USER" \
  --password "$FTP_PASSWORD" --log "$TRY/ftp.log"
FTP_PORT="$PORT"

# One reply serves every customer and both calls: VerifyUser reads the
# account, CreateActivities the Success text.
/usr/bin/python3 - "$TRY/reply.json" "$FTP_USER" "$FTP_PASSWORD" "$REMOTE_DIR" <<'PY'
import json, sys
from xml.sax.saxutils import escape
user, password, remote = (escape(a) for a in sys.argv[2:5])
inner = ("<ProjectInfo><CustomerID>TRY</CustomerID><ProjectID>TRY-1</ProjectID>"
         "<FTPServer>127.0.0.1</FTPServer><FTPUser>%s</FTPUser><FTPPassword>%s</FTPPassword>"
         "<RemoteDir>%s</RemoteDir><isMultiDisc>false</isMultiDisc>"
         "<Success>The test service on this computer received the files.</Success></ProjectInfo>"
         % (user, password, remote))
json.dump({"inner": inner}, open(sys.argv[1], "w"))
PY
start_server "web service" "$SERVERS/web_service.py" --reply "$TRY/reply.json" --log "$TRY/web.log"
WEB_PORT="$PORT"

# The settings a new file gets, and the servers and the recorder (a folder
# without drive.json is a blank 80-minute CD-R).
RECORDER_XML=$(printf '%s' "$TRY/recorder" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g; s/"/\&quot;/g')
cat >"$TRY/config/Zelvo_Plindor/Zelvo_Plindor.settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="preroll" val="10"/>
  <VALUE name="indexoffset" val="10"/>
  <VALUE name="defaultpause" val="150"/>
  <VALUE name="timedisplay" val="1"/>
  <VALUE name="webServiceBase" val="http://127.0.0.1:$WEB_PORT/zqmutilities/ZQMService.asmx/"/>
  <VALUE name="ftpPort" val="$FTP_PORT"/>
  <VALUE name="virtualDrives" val="$RECORDER_XML"/>
</PROPERTIES>
EOF

echo "try: web service on 127.0.0.1:$WEB_PORT, FTP server on 127.0.0.1:$FTP_PORT, virtual recorder $TRY/recorder"
echo "try: settings in $TRY/config; any customer and project identifiers pass Step 1"
status=0
XDG_CONFIG_HOME="$TRY/config" XDG_CACHE_HOME="$TRY/cache" "$PROGRAM" || status=$?
exit "$status"
