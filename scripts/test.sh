#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh "$@"
build_dir=${ZARVIK_BUILD_DIR:-build}
# Tests never touch the user's real settings, logs or documents.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DOCUMENTS_DIR="$scratch/documents" XDG_STATE_HOME="$scratch/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DOCUMENTS_DIR" "$XDG_STATE_HOME"
ctest --test-dir "$build_dir" --output-on-failure -j "${ZARVIK_JOBS:-$(nproc)}" --timeout 300
