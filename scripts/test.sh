#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
if [[ "${1:-}" == --help || "${1:-}" == -h ]]; then
  cat <<'USAGE'
usage: scripts/test.sh [CMake arguments...]
Installs the packages it needs, builds everything in build/ (or
$ZARVIK_BUILD_DIR) with warnings as errors and runs every test, then the
threaded scenarios under ThreadSanitizer in build-tsan/ (run even when the
first part failed; the command fails if either did). Arguments go to the
CMake configure step.
  ZARVIK_JOBS=N             parallel build and test jobs (by default as
                            many as cores)
  ZARVIK_SKIP_TSAN=1        leave the ThreadSanitizer part out
USAGE
  exit 0
fi
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
# A compiler warning fails the build (the sanitizer run may turn it off). The
# ranked locks check their order as they are taken (platform/ranked_mutex.h):
# a take against it stops the test that makes it.
scripts/build.sh -DZARVIK_WERROR=ON -DZARVIK_LOCK_RANKS=ON "$@"
build_dir=${ZARVIK_BUILD_DIR:-build}
# Tests never touch the user's real settings, logs or documents.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DOCUMENTS_DIR="$scratch/documents" XDG_STATE_HOME="$scratch/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DOCUMENTS_DIR" "$XDG_STATE_HOME"
# In a sanitizer build (scripts/test_asan.sh): leaks that are not ours are
# suppressed, each for the reason its entry gives; undefined behaviour prints
# where it happened.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan_suppressions.txt print_suppressions=0 ${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 ${UBSAN_OPTIONS:-}"
# As many tests at once as cores: the passes and pulses are timed on the
# wall clock, and more tests than cores delay their drives' answers.
test_jobs=${ZARVIK_JOBS:-$(nproc)}
# A failure of this part does not keep the ThreadSanitizer part from running:
# the command fails at the end if either part failed.
failed=0
ctest --test-dir "$build_dir" --output-on-failure -j "$test_jobs" --timeout 300 || failed=1

# The threaded whole-mount tests and the server's transport with concurrent
# clients again under ThreadSanitizer, in a build folder of their own that
# builds only their test programs (ZARVIK_SKIP_TSAN=1 leaves this out). A
# reported race fails its test.
if [[ "${ZARVIK_SKIP_TSAN:-0}" != 1 ]]; then
  tsan_dir=${ZARVIK_TSAN_BUILD_DIR:-build-tsan}
  ZARVIK_BUILD_DIR=$tsan_dir ZARVIK_TARGETS="tests_axis_control tests_ascom_server" \
    scripts/build.sh -DZARVIK_WERROR=ON -DZARVIK_TSAN=ON -DZARVIK_SANITIZE=OFF -DZARVIK_BENCH=OFF \
    -DZARVIK_LOCK_RANKS=ON
  threaded='^(MountScenarios|OrderStorm|MoveHandover|StartsAndReplaced/(EveryHandover|HandoverToAnotherClient)|SlewOnSimulatedDrives|PulseGuiding|TrackingOnSimulatedDrives|SatellitePassOnSimulatedDrives|ParkAndReconnect|RunnerOnSimulatedDrives|MountStateOwner|HomingStateOwner|HandLimitsOnSimulatedDrives|DriveFaultStop|SettingsSnapshot|SettingsSnapshotOnSimulatedDrives)\.|^Cases/HandLimitsTowardsTheZenith\.|^StartupSchemes\.Restart|^AlpacaTransport\.ConcurrentClients'
  TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$PWD/scripts/tsan_suppressions.txt ${TSAN_OPTIONS:-}" \
    ctest --test-dir "$tsan_dir" --output-on-failure -j "$test_jobs" --timeout 600 -R "$threaded" || failed=1
fi
if [[ $failed != 0 ]]; then
  echo "scripts/test.sh: some tests failed (see above)" >&2
  exit 1
fi
