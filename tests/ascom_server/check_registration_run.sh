#!/usr/bin/env bash
# The control program started with the server's registration switches: it
# writes or removes the classes in a scratch settings store and ends at once,
# without a window, with exit code 0 - also while another copy of the program
# runs for the same user, busy with the mount.
set -euo pipefail
program=$1
scratch=$(mktemp -d)
running=
cleanup() {
  if [ -n "$running" ]; then
    kill -TERM "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DOCUMENTS_DIR="$scratch/documents" QT_QPA_PLATFORM=offscreen
# The single-copy files of these runs only: no other copy on the machine is seen.
export XDG_RUNTIME_DIR="$scratch/runtime"
export ZARVIK_SETTINGS_DB="$scratch/settings.sqlite3"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DOCUMENTS_DIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"

keys() {
  python3 - "$ZARVIK_SETTINGS_DB" "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
print(db.execute("SELECT count(*) FROM registry_keys WHERE folded LIKE ?", (sys.argv[2].lower() + '%',)).fetchone()[0])
PY
}

run() {
  timeout 30 "$program" "$@" </dev/null >/dev/null 2>&1
}

run /REGSERVER
telescope=$(keys 'hkey_classes_root\clsid\{e94cd307-d76a-4d71-9a67-8ffd53899588}')
[ "$telescope" -ge 5 ] || { echo "REGSERVER wrote $telescope Telescope class keys"; exit 1; }
run -unregserver
run /UNREGSERVER
left=$(keys 'hkey_classes_root\clsid\{')
[ "$left" -eq 0 ] || { echo "UNREGSERVER left $left class keys"; exit 1; }
run /RegServerPerUser
peruser=$(keys 'software\classes\clsid\{')
[ "$peruser" -ge 20 ] || { echo "REGSERVERPERUSER wrote $peruser keys"; exit 1; }
run /UnregServerPerUser

# Beside a running copy that is busy (its record says connected): the switches
# still act, and the running copy goes on.
"$program" </dev/null >/dev/null 2>&1 &
running=$!
record="$XDG_RUNTIME_DIR/ZarvikASCOM_75565_"
for _ in $(seq 300); do
  if [ -f "$record" ] && python3 - "$record" "$running" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
sys.exit(0 if len(data) >= 9 and struct.unpack_from('<i', data, 0)[0] == int(sys.argv[2]) else 1)
PY
  then break; fi
  kill -0 "$running" 2>/dev/null || { echo "the first copy ended at start-up"; exit 1; }
  sleep 0.1
done
python3 - "$record" <<'PY'
import sys
with open(sys.argv[1], 'r+b') as f:
    f.seek(4)
    f.write(b'\x01')
PY
status=0
timeout 30 "$program" /REGSERVER </dev/null >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || { echo "REGSERVER beside a running copy ended with $status"; exit 1; }
telescope=$(keys 'hkey_classes_root\clsid\{e94cd307-d76a-4d71-9a67-8ffd53899588}')
[ "$telescope" -ge 5 ] || { echo "REGSERVER beside a running copy wrote $telescope Telescope class keys"; exit 1; }
status=0
timeout 30 "$program" /UNREGSERVER </dev/null >/dev/null 2>&1 || status=$?
left=$(keys 'hkey_classes_root\clsid\{')
[ "$status" -eq 0 ] && [ "$left" -eq 0 ] || { echo "UNREGSERVER beside a running copy: exit $status, $left class keys left"; exit 1; }
kill -0 "$running" 2>/dev/null || { echo "the running copy was ended by the registration"; exit 1; }
echo "registration runs ok"
