#!/usr/bin/env bash
# Builds and runs the mount's timing benchmarks, and prints each figure beside
# its floor measured in the same run, with their ratio:
#   status tick against two simulated drives / the same drive reads bare
#   order to first drive command / a woken thread sending one command
#   timer lateness at 10 ms with every other core loaded / a bare clock_nanosleep loop
#   one drive exchange / a plain socket ping-pong of the same bytes
# ZARVIK_BENCH_SECONDS (default 10 here) sets the span of the timer row.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${ZARVIK_BUILD_DIR:-build}
ZARVIK_TARGETS="bench_axis_control bench_motion_link" scripts/build.sh "$@"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Benchmarks write their logs and settings into scratch folders too.
export XDG_CONFIG_HOME="$out/config" XDG_DOCUMENTS_DIR="$out/documents" XDG_STATE_HOME="$out/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DOCUMENTS_DIR" "$XDG_STATE_HOME"
export ZARVIK_BENCH_SECONDS=${ZARVIK_BENCH_SECONDS:-10}
"$build_dir/bench/bench_axis_control" \
  --benchmark_filter='^(BM_StatusTick|BM_DriveExchangesOnly|BM_OrderToFirstDriveCommand|BM_TimerLateness/period_ms:10/loaded:1)' \
  --benchmark_out="$out/axis.json" --benchmark_out_format=json >/dev/null
"$build_dir/bench/bench_motion_link" \
  --benchmark_filter='^(BM_LinkExchange_GetCommandedPosition|BM_PlainSocketPingPong_4_8)' \
  --benchmark_out="$out/link.json" --benchmark_out_format=json >/dev/null
python3 - "$out/axis.json" "$out/link.json" <<'PY'
import json, sys
rows = {}
for path in sys.argv[1:]:
    for b in json.load(open(path))["benchmarks"]:
        rows[b["name"].split("/iterations")[0].split("/real_time")[0]] = b
def get(prefix):
    for name, b in rows.items():
        if name.startswith(prefix):
            return b
    sys.exit(f"no result for {prefix}")
def us(b):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    return b["real_time"] * scale
lines = []
tick, reads = get("BM_StatusTick"), get("BM_DriveExchangesOnly")
lines.append(("status tick (2 drives)", us(tick), "drive reads only", us(reads), "us", "<= 1.3"))
o = get("BM_OrderToFirstDriveCommand")
lines.append(("order -> first command p50", o["order_p50_ms"], "woken thread + command", o["floor_p50_ms"], "ms", ""))
t = get("BM_TimerLateness/period_ms:10/loaded:1")
lines.append(("timer lateness 10 ms loaded p99", t["timer_p99_us"], "bare clock_nanosleep p99", t["bare_p99_us"], "us", "<= 2"))
x, p = get("BM_LinkExchange_GetCommandedPosition"), get("BM_PlainSocketPingPong_4_8")
lines.append(("one drive exchange", us(x), "socket ping-pong", us(p), "us", ""))
print(f"{'figure':34} {'value':>10}   {'floor':26} {'value':>10}  unit  ratio  goal")
for name, v, fname, f, unit, goal in lines:
    ratio = v / f if f > 0 else float("nan")
    print(f"{name:34} {v:10.1f}   {fname:26} {f:10.1f}  {unit:4}  {ratio:5.2f}  {goal}")
PY
