#!/usr/bin/env bash
# Saves PNG pictures of the control panel's windows (front-most questions and
# warnings, exception report, entry controls, settings dialogs, read-only table,
# controller network dialog, site and date panels, hand pad, status windows and
# telescope position view, main window, start-up scheme, pointing-model,
# random-pointing and calibration dialogs, satellite selector, progress window,
# pass wait dialog and orbit catalogue choice), in French and in English, and
# sample graphs, for a person to look at. The windows are drawn on a virtual X
# server (Xvfb) so no display is needed. Output folder: the first argument, else build/screenshots.
set -euo pipefail
if [[ "${1:-}" == --help || "${1:-}" == -h ]]; then
  cat <<'USAGE'
usage: scripts/screenshots.sh [folder]
Installs the packages it needs, builds, and saves pictures of the panel's
windows in French and English, drawn under Xvfb, into the folder (default
build/screenshots).
USAGE
  exit 0
fi
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh >/dev/null
build_dir=${ZARVIK_BUILD_DIR:-build}
out=${1:-$build_dir/screenshots}
mkdir -p "$out"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build_dir/tests/control_panel_screenshots" "$out" "$build_dir/control_panel/lang/Zarvik_ASTRO_ASCOM_control.ENU"
# Sample graphs drawn off screen by the graph engine.
ZARVIK_GRAPH_SAMPLES="$out/graphs" QT_QPA_PLATFORM=offscreen \
  "$build_dir/tests/tests_control_panel" --gtest_filter='GraphSamples.*' >/dev/null
# The axis status window, its graphs and the commutation dialog.
ZARVIK_AXIS_SCREENS="$out/axis_status" QT_QPA_PLATFORM=offscreen \
  "$build_dir/tests/tests_control_panel" --gtest_filter='AxisStatusScreens.*' >/dev/null
echo "screenshots: $out"
