#!/usr/bin/env bash
# Configures and builds the whole tree into build/ (or $ZARVIK_BUILD_DIR).
# Extra arguments go to the CMake configure step (e.g. -DZARVIK_SANITIZE=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ZARVIK_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja "$@"
cmake --build "$build_dir" -j "${ZARVIK_JOBS:-$(nproc)}"
