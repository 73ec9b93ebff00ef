#!/usr/bin/env bash
# Sets up, builds and starts the simulated mount on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh >/dev/null
build_dir=${ZARVIK_BUILD_DIR:-build}
sims=("$build_dir"/simulators/zarvik_sim_*)
if [ ! -x "${sims[0]}" ]; then
  echo "run: no simulator built yet" >&2
  exit 1
fi
for s in "${sims[@]}"; do
  echo "run: starting $s $*"
  "$s" "$@" &
done
wait
