#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan in build-asan/ (a folder of
# its own; the first build takes long) and runs the whole suite there: a
# memory fault, a leak or undefined behaviour fails its test. Not part of
# scripts/test.sh, whose run must stay within CI's time. Extra arguments go to
# CMake, ZARVIK_JOBS as for scripts/test.sh. Warnings do not fail this build:
# the plain build of scripts/test.sh is the one kept free of them.
set -euo pipefail
if [[ "${1:-}" == --help || "${1:-}" == -h ]]; then
  cat <<'USAGE'
usage: scripts/test_asan.sh [CMake arguments...]
Builds everything with AddressSanitizer and UBSan in build-asan/ (or
$ZARVIK_ASAN_BUILD_DIR) and runs the whole suite there. Arguments go to the
CMake configure step; ZARVIK_JOBS as for scripts/test.sh.
USAGE
  exit 0
fi
cd "$(dirname "$0")/.."
ZARVIK_BUILD_DIR=${ZARVIK_ASAN_BUILD_DIR:-build-asan} ZARVIK_SKIP_TSAN=1 \
  exec scripts/test.sh -DZARVIK_SANITIZE=ON -DZARVIK_TSAN=OFF -DZARVIK_WERROR=OFF "$@"
