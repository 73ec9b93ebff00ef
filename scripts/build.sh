#!/usr/bin/env bash
# Configures and builds the whole tree into build/ (or $ZARVIK_BUILD_DIR).
# Extra arguments go to the CMake configure step (e.g. -DZARVIK_SANITIZE=ON).
# ZARVIK_TARGETS="a b" builds only those targets (and what they need).
set -euo pipefail
if [[ "${1:-}" == --help || "${1:-}" == -h ]]; then
  cat <<'USAGE'
usage: scripts/build.sh [CMake arguments...]
Configures and builds the tree in build/ (or $ZARVIK_BUILD_DIR). Arguments go
to the CMake configure step (e.g. -DZARVIK_WERROR=ON).
  ZARVIK_TARGETS="a b"      build only those targets
  ZARVIK_JOBS=N             parallel build jobs
USAGE
  exit 0
fi
cd "$(dirname "$0")/.."
build_dir=${ZARVIK_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja "$@"
targets=()
for t in ${ZARVIK_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build_dir" -j "${ZARVIK_JOBS:-$(nproc)}" "${targets[@]}"
