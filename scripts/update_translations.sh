#!/usr/bin/env bash
# Brings the control program's English translation file up to date with the
# French texts of the sources and reports what is left to translate.
#
# New texts arrive unfinished (fill them in with Qt Linguist or by hand, then
# run again). A finished entry is never dropped: when its text is no longer
# found in the sources it stays in the file marked "vanished" and is reported,
# because a text translated at run time through a variable is invisible to the
# extraction until its source is marked with QT_TRANSLATE_NOOP; remove such an
# entry by hand only once the text is really gone from the program.
#
# --check changes nothing and fails when a text has no finished translation or
# an entry has vanished (the test command runs it). Without --check the file is
# replaced whole, and the run fails while anything is left to translate.
set -euo pipefail
if [[ "${1:-}" == --help || "${1:-}" == -h ]]; then
  cat <<'USAGE'
usage: scripts/update_translations.sh [--check]
Brings the English translation file up to date with the French texts of the
sources and reports what is left to translate. --check changes nothing and
fails when a text has no finished translation or an entry has vanished.
USAGE
  exit 0
fi
cd "$(dirname "$0")/.."
check=0
if [[ "${1:-}" == --check ]]; then check=1; shift; fi
lupdate=${LUPDATE:-$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)}
ts=control_panel/translations/Zarvik_ASTRO_ASCOM_control_en.ts
# Every folder whose texts the control program shows.
sources=(entry_controls control_panel moving_targets/qt motion_link/network_setup axis_control/runner axis_control/accelerometer axis_control/axis/axis_single.cpp
  moving_targets/minor_bodies moving_targets/satellites/tle_elements.cpp moving_targets/satellites/tle_store.cpp moving_targets/satellites/selector_files.cpp
  moving_targets/satellites/pass_search.cpp moving_targets/satellites/pass_trajectory.h moving_targets/satellites/pass_trajectory.cpp
  foundations/helpers/shared_helpers.cpp moving_targets/satellites/tle_picker.cpp
  motion_link/ion_module.cpp motion_link/ion_motion.cpp motion_link/ion_loops.cpp motion_link/ion_phasing.cpp)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/en.ts"
if ! "$lupdate" -locations none -I "$PWD" -source-language fr_FR -target-language en_US \
    "${sources[@]}" -ts "$work/en.ts" >"$work/lupdate.log" 2>&1; then
  cat "$work/lupdate.log" >&2
  echo "update_translations: lupdate failed, $ts left as it was" >&2
  exit 2
fi
# Sources lupdate cannot follow (a class qualified by a namespace it does not
# know) give entries under the wrong context: say so.
grep -i "unknown namespace\|unknown class" "$work/lupdate.log" >&2 || true

# One line per entry still to do: its state, context and French text.
report() {
  awk '
    /<name>/ { sub(/.*<name>/, ""); sub(/<\/name>.*/, ""); context = $0 }
    /<source>/ {
      source = $0; sub(/.*<source>/, "", source); sub(/<\/source>.*/, "", source)
      gsub(/&apos;/, "\047", source); gsub(/&quot;/, "\"", source); gsub(/&lt;/, "<", source); gsub(/&gt;/, ">", source)
      gsub(/&amp;/, "\\&", source)
    }
    /<translation[^>]*type="unfinished"/ { print "unfinished | " context " | " source }
    /<translation[^>]*type="(vanished|obsolete)"/ { print "vanished   | " context " | " source }
  ' "$1"
}
report "$work/en.ts" >"$work/left"

if ((check)); then
  if [[ -s "$work/left" ]]; then
    echo "English texts missing or no longer found in the sources ($(wc -l <"$work/left")):" >&2
    cat "$work/left" >&2
    exit 1
  fi
  echo "update_translations: every text has a finished English translation"
  exit 0
fi

if ! cmp -s "$ts" "$work/en.ts"; then
  cp "$work/en.ts" "$ts.new"
  mv "$ts.new" "$ts"
  echo "update_translations: $ts updated"
fi
if [[ -s "$work/left" ]]; then
  echo "Left to do in $ts ($(wc -l <"$work/left")):" >&2
  cat "$work/left" >&2
  exit 1
fi
echo "update_translations: every text has a finished English translation"
