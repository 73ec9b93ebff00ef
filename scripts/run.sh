#!/usr/bin/env bash
# Sets up, builds and starts the control program beside the simulated mount on
# loopback: one simulated drive per axis (127.0.0.2 and 127.0.0.3, the drives'
# port 40100) and the accelerometer box (127.0.0.1:50123). The control
# program's axes are pointed at those addresses in its settings. Closing the
# program's window, or Ctrl-C, stops everything.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh >/dev/null
build_dir=${ZARVIK_BUILD_DIR:-build}
sims=$build_dir/simulators

pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait' EXIT INT TERM
"$sims/zarvik_sim_drive" --model ion500 --listen 127.0.0.2 --listen 127.0.0.3 & pids+=($!)
"$sims/zarvik_sim_accelerometer_box" 50123 & pids+=($!)
echo "run: simulated drives on 127.0.0.2:40100 and 127.0.0.3:40100, accelerometer box on 127.0.0.1:50123"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run: no display; the control program runs on Qt's offscreen platform"
  export QT_QPA_PLATFORM=offscreen
fi
# The program ends the run when its window closes; a stop signal ends the
# program gracefully (SIGTERM) along with the simulators.
"$build_dir/control_panel/Zarvik_ASTRO_ASCOM_control" "$@" & program=$!
pids+=("$program")
wait "$program"
