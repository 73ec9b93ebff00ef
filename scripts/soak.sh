#!/usr/bin/env bash
# The order storm with new seeds for a given number of minutes (default 30):
#   scripts/soak.sh [minutes] [processes]
# Builds the mount's test program, then plays sequences on German, fork and
# alt-azimuth mounts in turn in each process (default 1; each process starts
# from seeds of its own) and prints the number of sequences played. A failed
# check is printed with its seed and steps, and the script ends non-zero.
set -euo pipefail
if [[ "${1:-}" == --help || "${1:-}" == -h ]]; then
  cat <<'USAGE'
usage: scripts/soak.sh [minutes] [processes]
Installs the packages it needs, builds the mount's test program and plays the
order storm with new seeds for the given minutes (default 30) in the given
number of processes (default 1). A failed check is printed with its seed and
steps, and the script ends non-zero.
USAGE
  exit 0
fi
cd "$(dirname "$0")/.."
minutes=${1:-30}
processes=${2:-1}
build_dir=${ZARVIK_BUILD_DIR:-build}
scripts/bootstrap.sh
ZARVIK_TARGETS=tests_axis_control scripts/build.sh >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DOCUMENTS_DIR="$scratch/documents" XDG_STATE_HOME="$scratch/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DOCUMENTS_DIR" "$XDG_STATE_HOME"
pids=()
for ((p = 1; p <= processes; p++)); do
  ZARVIK_STORM_SOAK_MINUTES=$minutes "$build_dir/tests/tests_axis_control" --gtest_filter=OrderStorm.Soak \
    >"$scratch/soak$p.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
played=0
failed=0
for ((p = 1; p <= processes; p++)); do
  log="$scratch/soak$p.log"
  grep -A220 '^order storm: seed' "$log" | grep -v '^[0-9A-F]\{4\} :' || true
  line=$(grep 'order storm soak: .* sequences played' "$log" || true)
  if [[ -z "$line" ]]; then
    echo "process $p did not finish its soak:"
    tail -20 "$log"
    status=1
    continue
  fi
  n=$(sed -E 's/.*: ([0-9]+) sequences played, ([0-9]+) failed.*/\1/' <<<"$line")
  f=$(sed -E 's/.*: ([0-9]+) sequences played, ([0-9]+) failed.*/\2/' <<<"$line")
  played=$((played + n))
  failed=$((failed + f))
done
echo "order storm soak: $minutes min, $processes process(es): $played sequences played, $failed failed"
[[ $failed -eq 0 && $status -eq 0 ]]
