#!/usr/bin/env bash
# Sets up, builds and starts the control program beside the simulated mount on
# loopback: one simulated drive per axis (127.0.0.2 and 127.0.0.3, the drives'
# port 40100) and the accelerometer box (127.0.0.1:50123). The control
# program's axes are pointed at those addresses in a settings store of the run. Closing the
# program's window, or Ctrl-C, stops everything.
set -euo pipefail
if [[ "${1:-}" == --help || "${1:-}" == -h ]]; then
  cat <<'USAGE'
usage: scripts/run.sh [program arguments...]
Installs the packages it needs, builds the control program and the simulators,
starts the simulated mount on loopback and the control program beside it.
Arguments go to the control program. Closing its window, or Ctrl-C, stops
everything.
USAGE
  exit 0
fi
cd "$(dirname "$0")/.."
build_dir=${ZARVIK_BUILD_DIR:-build}
sims=$build_dir/simulators

# Only the programs of a run are built here; scripts/test.sh builds the rest.
export ZARVIK_TARGETS="Zarvik_ASTRO_ASCOM_control Zarvik_ASCOM_register control_panel_english_module zarvik_sim_demo_settings zarvik_sim_drive zarvik_sim_accelerometer_box zarvik_sim_drive_serial zarvik_drive_probe"

scripts/bootstrap.sh
if [ -x "$sims/zarvik_sim_drive" ] && [ -x "$sims/zarvik_sim_accelerometer_box" ] && [ -x "$sims/zarvik_sim_demo_settings" ] &&
   [ -x "$build_dir/control_panel/Zarvik_ASTRO_ASCOM_control" ]; then
  # Already built once: only a failure is worth showing.
  if ! build_log=$(scripts/build.sh 2>&1); then
    printf '%s\n' "$build_log" >&2
    echo "run: the build failed" >&2
    exit 1
  fi
else
  echo "run: first build of the control program, the simulators and the probe, this takes a few minutes"
  scripts/build.sh
fi

logs=$(mktemp -d)
pids=()
program=
# The control program ends first, while its drives still answer (it stops
# the mount and stores where it is; given a minute, for a question it may
# ask as when its window is closed); the simulators after it. Killed together,
# the program would find its drives gone, brake and ask on the next start to
# go back to the position of that error.
stop_all() {
  if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then
    kill -TERM "$program" 2>/dev/null || true
    echo "run: closing the control program (it may ask first, in its window)" >&2
    for _ in $(seq 600); do
      kill -0 "$program" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$program" 2>/dev/null || true
  fi
  if ((${#pids[@]})); then
    kill "${pids[@]}" 2>/dev/null || true
    wait "${pids[@]}" 2>/dev/null || true
  fi
  rm -rf "$logs"
}
trap 'stop_all' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# start NAME LINES PROGRAM ARGS...: starts PROGRAM and waits until it has
# printed LINES "listening" lines; stops everything with its message if it
# ends first or takes more than 10 s.
start() {
  local name=$1 lines=$2
  shift 2
  # A session of its own: a Ctrl-C at the terminal reaches this script and
  # the program, and the simulators are stopped after the program.
  setsid "$@" >"$logs/$name" 2>&1 &
  local pid=$!
  pids+=("$pid")
  local waited=0
  while [ "$(grep -c listening "$logs/$name" || true)" -lt "$lines" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "run: the $name did not start:" >&2
      sed 's/^/  /' "$logs/$name" >&2
      exit 1
    fi
    if ((waited >= 100)); then
      echo "run: the $name did not start within 10 s" >&2
      exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

# The box turns with the drives, as a real box on the mount would, through
# the files where each drive keeps how far its axis has turned; its site and
# axes are those of the run's settings as first written (latitude 45.5°,
# 96000000 counts per turn, axis 2 in the positive direction).
start "simulated drives" 2 "$sims/zarvik_sim_drive" --model ion500 \
  --listen 127.0.0.2 --position-file "$logs/axis1.position" \
  --listen 127.0.0.3 --position-file "$logs/axis2.position"
start "accelerometer box" 1 "$sims/zarvik_sim_accelerometer_box" --port 50123 --latitude 45.5 \
  --axis1-position-file "$logs/axis1.position" --axis2-position-file "$logs/axis2.position" \
  --counts-per-turn 96000000 --axis1-dir-positive no --axis2-dir-positive yes
echo "run: simulated drives on 127.0.0.2:40100 and 127.0.0.3:40100, accelerometer box on 127.0.0.1:50123"
echo "run: try $build_dir/motion_link/zarvik_drive_probe 127.0.0.2 GetVersion"
# The simulated mount keeps a settings store of its own, made on the first run
# with both axes and the box pointed at the simulators, so a person's real
# settings are never touched (ZARVIK_SETTINGS_DB chooses another store).
export ZARVIK_SETTINGS_DB=${ZARVIK_SETTINGS_DB:-$PWD/$build_dir/run/settings.sqlite3}
if [ ! -e "$ZARVIK_SETTINGS_DB" ]; then
  mkdir -p "$(dirname "$ZARVIK_SETTINGS_DB")"
  "$sims/zarvik_sim_demo_settings"
fi
echo "run: settings of this run in $ZARVIK_SETTINGS_DB"
# Astronomy programs find the server by discovery only while the driver is
# registered: on the first run the registration tool registers it in this
# run's store, run beside the program as a user would (it records the program
# of its own folder).
registered_mark=$ZARVIK_SETTINGS_DB.registered
if [ ! -e "$registered_mark" ]; then
  program_dir=$build_dir/control_panel
  cp "$build_dir/registration_tool/Zarvik_ASCOM_register" "$program_dir/"
  if ! register_log=$("$program_dir/Zarvik_ASCOM_register" 2>&1); then
    printf '%s\n' "$register_log" >&2
    echo "run: the driver could not be registered; astronomy programs will not discover it" >&2
  else
    touch "$registered_mark"
    echo "run: driver registered in this run's settings (discovery answers on UDP 32227)"
  fi
fi
echo "run: Alpaca server for astronomy programs on http://127.0.0.1:11111 (see README)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run: no display; the control program runs on Qt's offscreen platform"
  export QT_QPA_PLATFORM=offscreen
fi
# The program ends the run when its window closes; a stop signal ends the
# program gracefully (SIGTERM) along with the simulators. A simulator that ends
# on its own takes the others with it.
"$build_dir/control_panel/Zarvik_ASTRO_ASCOM_control" "$@" & program=$!
pids+=("$program")
wait -n "${pids[@]}" || true
if kill -0 "$program" 2>/dev/null; then
  echo "run: a simulator ended; stopping the others" >&2
  exit 1
fi
