#!/usr/bin/env bash
# The control program started with the server's registration switches: it
# writes or removes the classes in a scratch settings store and ends at once,
# without a window, with exit code 0.
set -euo pipefail
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DOCUMENTS_DIR="$scratch/documents" QT_QPA_PLATFORM=offscreen
export ZARVIK_SETTINGS_DB="$scratch/settings.sqlite3"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DOCUMENTS_DIR"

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
echo "registration runs ok"
