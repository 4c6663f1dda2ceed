#!/usr/bin/env bash
# scripts/try.sh with the program replaced by a stand-in that looks at what
# it was given: the private settings point at a web service that answers
# VerifyUser, an FTP server that takes a file and a blank virtual recorder;
# when the stand-in quits, the servers stop, the temporary folder goes, and
# the user's own settings and cache are as they were.
set -euo pipefail
ARTIFACTS="$2"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
OUT="$ARTIFACTS/try_script"
rm -rf "$OUT"; mkdir -p "$OUT"
fail() { echo "FAILED: $*" >&2; exit 1; }

# The user's own folders, with settings of their own.
USER_HOME="$OUT/home"
mkdir -p "$USER_HOME/.config/Zelvo_Plindor" "$USER_HOME/.cache/Zelvo_Plindor" "$USER_HOME/Zelvo_Plindor"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="webServiceBase" val="https://mine.example/"/>\n</PROPERTIES>\n' \
  >"$USER_HOME/.config/Zelvo_Plindor/Zelvo_Plindor.settings"
cp "$USER_HOME/.config/Zelvo_Plindor/Zelvo_Plindor.settings" "$USER_HOME/Zelvo_Plindor/Zelvo_Plindor.settings"
echo "lock" >"$USER_HOME/.cache/Zelvo_Plindor/instance.lock"
before=$(cd "$USER_HOME" && find . -type f -exec md5sum {} + | sort)

# The stand-in: records its environment and settings, asks both servers.
cat >"$OUT/program.sh" <<'EOF'
#!/usr/bin/env bash
set -u
R="$TRY_RESULTS"
echo "$XDG_CONFIG_HOME" >"$R/config-home"
echo "$XDG_CACHE_HOME" >"$R/cache-home"
settings="$XDG_CONFIG_HOME/Zelvo_Plindor/Zelvo_Plindor.settings"
cp "$settings" "$R/settings.xml"
value() { sed -n "s/.*name=\"$1\" val=\"\([^\"]*\)\".*/\1/p" "$settings"; }
value webServiceBase >"$R/web-base"
value ftpPort >"$R/ftp-port"
value virtualDrives >"$R/recorder"
[ -d "$(value virtualDrives)" ] && [ ! -e "$(value virtualDrives)/drive.json" ] && echo blank >"$R/recorder-state"
curl -sS --max-time 20 "$(value webServiceBase)VerifyUser?customerID=ANY&projectID=ONE" >"$R/verify.xml" 2>&1
user=$(sed -n 's/.*FTPUser&gt;\([^&]*\)&lt;\/FTPUser.*/\1/p' "$R/verify.xml")
password=$(sed -n 's/.*FTPPassword&gt;\([^&]*\)&lt;\/FTPPassword.*/\1/p' "$R/verify.xml")
remote=$(sed -n 's/.*RemoteDir&gt;\([^&]*\)&lt;\/RemoteDir.*/\1/p' "$R/verify.xml")
echo "a test file" >"$R/upload.txt"
curl -sS --max-time 20 --disable-epsv --ftp-create-dirs -u "$user:$password" -T "$R/upload.txt" \
  "ftp://127.0.0.1:$(value ftpPort)/$remote/upload.txt" && echo uploaded >"$R/ftp-state"
curl -sS --max-time 20 -u "$user:$password" "ftp://127.0.0.1:$(value ftpPort)/$remote/upload.txt" >"$R/downloaded.txt"
exit 3
EOF
chmod +x "$OUT/program.sh"

mkdir -p "$OUT/results" "$OUT/tmp"
status=0
HOME="$USER_HOME" XDG_CONFIG_HOME="$USER_HOME/.config" XDG_CACHE_HOME="$USER_HOME/.cache" TMPDIR="$OUT/tmp" \
  TRY_RESULTS="$OUT/results" PLINDOR_TRY_PROGRAM="$OUT/program.sh" \
  timeout 120 bash "$HERE/../../scripts/try.sh" >"$OUT/try.log" 2>&1 || status=$?
cat "$OUT/try.log"
R="$OUT/results"

[ "$status" = 3 ] || fail "try.sh ended with $status, not with the program's status 3"
case "$(cat "$R/config-home")" in
  "$OUT/tmp/plindor-try."*/config) ;;
  *) fail "the program's settings folder was $(cat "$R/config-home")" ;;
esac
case "$(cat "$R/cache-home")" in
  "$OUT/tmp/plindor-try."*/cache) ;;
  *) fail "the program's cache folder was $(cat "$R/cache-home")" ;;
esac
grep -q '^http://127\.0\.0\.1:[0-9]*/zqmutilities/ZQMService\.asmx/$' "$R/web-base" || fail "webServiceBase: $(cat "$R/web-base")"
grep -q 'FTPServer&gt;127.0.0.1&lt;' "$R/verify.xml" || fail "VerifyUser answered: $(cat "$R/verify.xml")"
[ -s "$R/ftp-state" ] || fail "the FTP server did not take a file"
cmp -s "$R/upload.txt" "$R/downloaded.txt" || fail "the FTP server gave back something else"
[ -s "$R/recorder-state" ] || fail "no blank virtual recorder at $(cat "$R/recorder")"

# Stopped: nothing answers on the servers' ports any more, and the servers'
# processes (which name the temporary folder) have ended.
web_port=$(sed -n 's#^http://127.0.0.1:\([0-9]*\)/.*#\1#p' "$R/web-base")
for port in "$web_port" "$(cat "$R/ftp-port")"; do
  if curl -s --max-time 5 -o /dev/null "http://127.0.0.1:$port/" 2>/dev/null; then
    fail "something still answers on port $port"
  fi
  code=0; curl -s --max-time 5 -o /dev/null "ftp://127.0.0.1:$port/" || code=$?
  [ "$code" = 7 ] || fail "port $port still takes connections (curl $code)"
done
if pgrep -f "$OUT/tmp/plindor-try" >/dev/null; then
  fail "a server of try.sh is still running: $(pgrep -af "$OUT/tmp/plindor-try")"
fi
[ -z "$(ls -A "$OUT/tmp")" ] || fail "the temporary folder was left: $(ls -A "$OUT/tmp")"

after=$(cd "$USER_HOME" && find . -type f -exec md5sum {} + | sort)
[ "$before" = "$after" ] || fail "the user's folders changed: $(diff <(echo "$before") <(echo "$after"))"
echo "try.sh: servers started and stopped, private settings, user's files untouched"
