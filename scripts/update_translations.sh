#!/usr/bin/env bash
# Brings the control program's English translation file up to date with the
# French texts of the sources (new texts arrive untranslated, to be filled in
# with Qt Linguist or by hand; texts gone from the sources are dropped).
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
"$lupdate" -no-obsolete -locations none -I "$PWD" -source-language fr_FR -target-language en_US \
  control_panel moving_targets/qt -ts control_panel/translations/Zarvik_ASTRO_ASCOM_control_en.ts
