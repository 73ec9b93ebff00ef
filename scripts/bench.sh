#!/usr/bin/env bash
# Builds and runs the benchmarks that have a goal (the README's table), and
# prints each figure beside its floor measured in the same run, their ratio,
# the goal and whether this run met it. A goal is on the ratio ("ratio <=") or
# on the figure itself ("<=", in the row's unit).
# ZARVIK_BENCH_SECONDS (default 10 here) sets the span of the timer row.
set -euo pipefail
if [[ "${1:-}" == --help || "${1:-}" == -h ]]; then
  cat <<'USAGE'
usage: scripts/bench.sh [CMake arguments...]
Installs the packages it needs (scripts/bootstrap.sh), builds the benchmark
programs in build/ (or $ZARVIK_BUILD_DIR) and runs the benchmarks that have a
goal: each figure beside its floor, their ratio, the goal and whether the run
met it. Arguments go to the CMake configure step.
  ZARVIK_JOBS=N             parallel build jobs
  ZARVIK_BENCH_SECONDS=N    span of the timer row (default 10)
  ZARVIK_BENCH_BUSY=N       spinning threads per core beside the pass and
                            pulse rows (default 2; 0 for a quiet run)
Run as root, the timing threads have their real-time priority; as an
ordinary user without it (e.g. sudo setpriv --reuid=nobody --regid=nogroup
--clear-groups scripts/bench.sh, with a build folder that user can write).
USAGE
  exit 0
fi
cd "$(dirname "$0")/.."
build_dir=${ZARVIK_BUILD_DIR:-build}
programs="axis_control motion_link ascom_server axis_status control_panel moving_targets moving_targets_widgets
  orbit_library foundations"
targets=""
for p in $programs; do targets+=" bench_$p"; done
scripts/bootstrap.sh
ZARVIK_TARGETS="$targets" scripts/build.sh "$@"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Benchmarks write their logs and settings into scratch folders too.
export XDG_CONFIG_HOME="$out/config" XDG_DOCUMENTS_DIR="$out/documents" XDG_STATE_HOME="$out/state"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DOCUMENTS_DIR" "$XDG_STATE_HOME"
export ZARVIK_BENCH_SECONDS=${ZARVIK_BENCH_SECONDS:-10}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

run() {  # program, then the rows it runs
  "$build_dir/bench/bench_$1" --benchmark_filter="$2" \
    --benchmark_out="$out/$1.json" --benchmark_out_format=json >/dev/null
}
run axis_control '^(BM_StatusTick/|BM_DriveExchangesOnly|BM_OrderToFirstDriveCommand|BM_TimerLateness/period_ms:10/loaded:1|BM_PulseEdges|BM_SatellitePassLateness|BM_SpeedChangeExchange)'
run motion_link '^(BM_LinkExchange_GetCommandedPosition|BM_PlainSocketPingPong_4_8)'
run ascom_server '^(BM_TelescopeReadOnSimulatedMount|BM_BareResponderForTelescopeReads|BM_AlpacaReadBesideBareResponder)'
run axis_status '^BM_RefreshAfterManySamples'
run control_panel '^(BM_ViewGraph_16x1400_700x500|BM_PlainDrawLine_16x1400_700x500|BM_SnapshotsAndJ2000|BM_MainTick|BM_PositionViewRedraw$|BM_CachedSkyBlit)'
run moving_targets '^(PlainPassOverFrame|MeasureFrame|BM_PlainReadOfTheMappedFile|BM_SearchWithoutMatch|OneDayBareEvaluations|OneDayPassSearch|OneYearPassSearchResonantBesideNearEarth|BM_CometRate)'
run moving_targets_widgets '^(BM_RenderFrame/(0|1)$|BM_QImageScaled)'
run orbit_library '^(BM_TwoBodyPlace200Days|BM_IntegratedPlace200Days|BM_NinePlacesOfARate|BM_IntegrationOverTheSpan|BM_LongRetrogradeCentury)'
run foundations '^StatusTimerSave'

python3 - "$out"/*.json <<'PY'
import json, os, sys
rows = {}
for path in sys.argv[1:]:
    for b in json.load(open(path))["benchmarks"]:
        # The row's own name: its arguments, without the run's settings.
        parts = [p for p in b["name"].split("/")
                 if not p.startswith(("iterations:", "min_time:", "threads:")) and p not in ("real_time", "manual_time")]
        rows["/".join(parts)] = b
def get(name):
    if name not in rows:
        sys.exit(f"no result for {name}")
    return rows[name]
SCALE = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
def ms(b):
    return b["real_time"] * SCALE[b["time_unit"]]
def us(b):
    return ms(b) * 1e3

lines = []  # figure, value, floor, value, unit, goal kind ("ratio" or "value"), goal bound
def add(name, v, fname, f, unit, kind="", bound=None):
    lines.append((name, v, fname, f, unit, kind, bound))

add("status tick (2 drives)", us(get("BM_StatusTick")), "drive reads only", us(get("BM_DriveExchangesOnly")),
    "us", "ratio", 1.3)
o = get("BM_OrderToFirstDriveCommand")
add("order -> first command p50", o["order_p50_ms"], "timer wake + command p50", o["floor_p50_ms"], "ms")
t = get("BM_TimerLateness/period_ms:10/loaded:1")
add("timer lateness 10 ms loaded p99", t["timer_p99_us"], "bare clock_nanosleep p99", t["bare_p99_us"], "us",
    "ratio", 2.0)
add("one drive exchange", us(get("BM_LinkExchange_GetCommandedPosition")), "socket ping-pong",
    us(get("BM_PlainSocketPingPong_4_8")), "us")
# The pass and the pulses run with twice the cores busy beside them (their
# rows load the machine themselves; ZARVIK_BENCH_BUSY=0 leaves that out); the
# load average each row ended at is printed after the table. Their floor is a
# thread at the same priority woken by its timer every 20 ms through the row
# (the same minutes, the same load), sending one drive command, taken at the
# percentile the figure stands for: the median beside the median, the 99th
# percentile beside the latest of the row's hundred-odd changes or edges.
s = get("BM_SatellitePassLateness")
add("satellite speed change p50", s["late_p50_ms"], "timer wake + command p50", s["floor_p50_ms"], "ms")
add("satellite speed change p95", s["late_p95_ms"], "timer wake + command p95", s["floor_p95_ms"], "ms")
add("satellite speed change, latest", s["late_max_ms"], "timer wake + command p99", s["floor_p99_ms"],
    "ms", "value", 15.0)
add("satellite speed changes over 15 ms", s["late_over_15ms"], "", None, "", "value", 0)
# The program's share of a change: its sample's date to the drive's receipt
# of the change's write (its first command), the floor's own kind of figure;
# the drive then takes the write's commands one by one up to the update.
add("satellite change's write p50", s["sent_p50_ms"], "timer wake + command p50", s["floor_p50_ms"], "ms")
add("satellite change's write, latest", s["sent_max_ms"], "timer wake + command p99", s["floor_p99_ms"], "ms",
    "ratio", 1.5)
add("one speed change, bare", ms(get("BM_SpeedChangeExchange")), "", None, "ms")
loads = [("satellite pass", s.get("load_1min"))]
for length in (100, 500):
    p = get(f"BM_PulseEdges/{length}")
    add(f"guide pulse {length} ms, edge p50", max(p["start_ms_p50"], p["end_ms_p50"]),
        "timer wake + command p50", p["floor_p50_ms"], "ms")
    add(f"guide pulse {length} ms, latest edge", max(p["start_ms_max"], p["end_ms_max"]),
        "timer wake + command p99", p["floor_p99_ms"], "ms", "value", 15.0)
    add(f"guide pulse {length} ms, missed", p["missed"], "", None, "", "value", 0)
    # Signed: a pulse cut short shows as a negative error.
    add(f"guide pulse {length} ms, shortest (error)", p["length_err_ms_min"], "", None, "ms")
    add(f"guide pulse {length} ms, longest (error)", p["length_err_ms_max"], "", None, "ms")
    loads.append((f"guide pulses {length} ms", p.get("load_1min")))
reads = [b for n, b in rows.items() if n.startswith("BM_TelescopeReadOnSimulatedMount/")]
if not reads:
    sys.exit("no result for BM_TelescopeReadOnSimulatedMount")
add("Telescope property read p99, worst", max(b["p99_us"] for b in reads) / 1e3, "bare HTTP responder p99",
    get("BM_BareResponderForTelescopeReads")["p99_us"] / 1e3, "ms", "value", 100.0)
# The Alpaca read and the bare responder alternate in one row, quiet and with
# twice as many spinning threads as cores beside them (the load average as the
# row began in the figure's name).
for loaded, how in ((0, "quiet"), (1, "2x cores busy")):
    a = get(f"BM_AlpacaReadBesideBareResponder/loaded:{loaded}")
    add(f"Alpaca read, {how} (load {a['load_at_start']:.0f})", a["alpaca_us"], "bare HTTP responder", a["bare_us"],
        "us", "ratio", 1.5)
r = get("BM_RefreshAfterManySamples")
add("axis status refresh, 100 000 samples", r["after100000_us"], "after 10 samples", r["after10_us"], "us",
    "ratio", 1.2)
add("graph, 16 curves x 1400 points", ms(get("BM_ViewGraph_16x1400_700x500")), "plain QPainter lines",
    ms(get("BM_PlainDrawLine_16x1400_700x500")), "ms", "ratio", 2.0)
# The tick does far more than its floor (every read-out, the fault check), so
# its goal is a share of its own 250 ms period: at most 0.1 %.
add("main window tick", us(get("BM_MainTick")), "snapshots + J2000", us(get("BM_SnapshotsAndJ2000")), "us",
    "value", 250.0)
# Beyond the copy of the sky, a redraw draws the 500 marks of the trail, which
# alone cost about what the copy and blit of the floor do: its goal is a share
# of the view's 1 s period, at most 0.1 %.
add("position view redraw", ms(get("BM_PositionViewRedraw")), "cached sky blit", ms(get("BM_CachedSkyBlit")), "ms",
    "value", 1.0)
add("camera frame measurement", us(get("MeasureFrame")), "plain pass over the frame", us(get("PlainPassOverFrame")),
    "us", "ratio", 3.0)
worst = max((ms(get(f"BM_RenderFrame/{k}")) / ms(get(f"BM_QImageScaled/{k}")), k) for k in (0, 1))[1]
add("camera frame display, zoom 0.5", ms(get(f"BM_RenderFrame/{worst}")), "QImage::scaled",
    ms(get(f"BM_QImageScaled/{worst}")), "ms", "ratio", 3.0)
add("minor-body catalogue search", ms(get("BM_SearchWithoutMatch")), "plain read of the file",
    ms(get("BM_PlainReadOfTheMappedFile")), "ms", "ratio", 3.0)
add("one-day pass search", ms(get("OneDayPassSearch")), "bare evaluations", ms(get("OneDayBareEvaluations")), "ms",
    "ratio", 3.0)
y = get("OneYearPassSearchResonantBesideNearEarth")
add("one-year pass search, resonant", max(y["geostationary_s"], y["molniya_s"]), "same on a near-earth set",
    y["near_earth_s"], "s", "ratio", 3.0)
add("comet rate, nine places", ms(get("BM_NinePlacesOfARate")), "one two-body place",
    ms(get("BM_TwoBodyPlace200Days")), "ms", "value", 50.0)
# The tracked comet's rate through the binder: the following updates go on
# from the kept state (a tracking update's share, as the nine places); the
# first integrates 20 years and must end within a few seconds.
add("comet rate update, following", ms(get("BM_CometRateFollowingUpdates")), "nine places of a rate",
    ms(get("BM_NinePlacesOfARate")), "ms", "value", 50.0)
add("comet rate update, first (20 y)", ms(get("BM_CometRateFirstUpdate20YearsFromEpoch")),
    "one place 200 d from epoch", ms(get("BM_IntegratedPlace200Days")), "ms", "value", 3000.0)
# One integration over the whole span of each kind of orbit, within the cost bound.
for k, kind in ((0, "main belt, 100 y"), (1, "Jupiter Trojan, 100 y"), (2, "Hilda, 100 y"),
                (3, "JF comet near Jupiter, 100 y"), (4, "Halley-type, 10 y"),
                (5, "long-period, a 2500 AU, 10 y"), (6, "near-parabolic, 10 y"),
                (7, "long-period, a 250000 AU, 10 y"), (8, "18-y comet, q 0.5 AU, 100 y"),
                (9, "0.00025 AU from Earth, 100 y"), (10, "0.003 AU from Jupiter, 10 y")):
    add(f"integration over span, {kind}", ms(get(f"BM_IntegrationOverTheSpan/{k}")), "one place 200 d from epoch",
        ms(get("BM_IntegratedPlace200Days")), "ms", "value", 8000.0)
# Orbits that spend long near the Earth, and their steps: the captured body's
# within its budget, the retrograde orbits' within the cost their record states.
for k, kind in ((11, "captured by Earth, 400 d"), (12, "retro q 0.95 i 175, 100 y"),
                (13, "retro q 0.95 i 179.99, 100 y"), (14, "retro q 0.98 i 179.99, 100 y")):
    b = get(f"BM_IntegrationOverTheSpan/{k}")
    add(f"integration over span, {kind}", ms(b), "one place 200 d from epoch",
        ms(get("BM_IntegratedPlace200Days")), "ms", "value", 15000.0)
    add("  its steps", b["steps"], None, None, "", "value", b["step_budget"] if k == 11 else b["stated_steps"])
# A body held by Jupiter for years, within its budget; retrograde orbits across
# the paths of the Earth, Venus and Mercury (a century each way), within the
# cost their record states, and a prograde twin.
b = get("BM_IntegrationOverTheSpan/21")
add("integration, held by Jupiter, 3060 d", ms(b), "one place 200 d from epoch",
    ms(get("BM_IntegratedPlace200Days")), "ms", "value", 15000.0)
add("  its steps", b["steps"], None, None, "", "value", b["step_budget"])
for name, kind in (("15/1", "retro q 0.99 e 0.01 i 179.9, +100 y"), ("15/-1", "retro q 0.99 e 0.01 i 179.9, -100 y"),
                   ("16/1", "retro q 0.70 e 0.04 i 179, +100 y"), ("16/-1", "retro q 0.70 e 0.04 i 179, -100 y"),
                   ("17/1", "retro q 0.71 e 0.03 i 175, +100 y"), ("18/1", "retro q 0.65 e 0.10 i 175, +100 y"),
                   ("19/1", "retro q 0.37 e 0.03 i 179, +100 y"), ("19/-1", "retro q 0.37 e 0.03 i 179, -100 y"),
                   ("20/1", "prograde q 0.70 e 0.04 i 1, +100 y")):
    b = get(f"BM_LongRetrogradeCentury/{name}")
    add(f"integration over span, {kind}", ms(b), "one place 200 d from epoch",
        ms(get("BM_IntegratedPlace200Days")), "ms", "value", 40000.0)
    add("  its steps", b["steps"], None, None, "", "value", b["stated_steps"])
# Its floor: a page written and synced between two saves (the same minutes).
st = get("StatusTimerSave")
add("last position save p99", st["p99_ms"], "one disk sync p99", st["floor_p99_ms"], "ms", "value", 25.0)

# What the figures were measured on: the commit and the machine.
commit = os.popen("git rev-parse --short HEAD 2>/dev/null").read().strip() or "unknown"
if os.popen("git status --porcelain --untracked-files=no 2>/dev/null").read().strip():
    commit += " (with uncommitted changes)"
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "unknown")
print(f"commit {commit}; machine {os.uname().nodename}, {os.cpu_count()} x {cpu}, {os.uname().release}; "
      f"run as uid {os.getuid()}")
print()
print(f"{'figure':38} {'value':>10}   {'floor':28} {'value':>10}  unit  ratio  {'goal':14} met")
for name, v, fname, f, unit, kind, bound in lines:
    goal, met = "", ""
    if f is None:  # a count or a figure beside the row above, without a floor
        if kind == "value":
            goal, met = f"<= {bound:g} {unit}".rstrip(), "yes" if v <= bound else "NO"
        print(f"{name:38} {v:10.2f}   {'':28} {'':>10}  {unit:4}  {'':5}  {goal:14} {met}")
        continue
    ratio = v / f if f > 0 else float("nan")
    if kind == "ratio":
        goal, met = f"ratio <= {bound:g}", "yes" if ratio <= bound else "NO"
    elif kind == "value":
        goal, met = f"<= {bound:g} {unit}", "yes" if v <= bound else "NO"
    print(f"{name:38} {v:10.2f}   {fname:28} {f:10.2f}  {unit:4}  {ratio:5.2f}  {goal:14} {met}")
print()
busy = os.environ.get("ZARVIK_BENCH_BUSY", "2")
print(f"load average (1 min) as the loaded rows ended, {busy} spinning threads per core beside them:")
for what, load in loads:
    print(f"  {what:36} {load:6.2f}" if load is not None else f"  {what:36} -")
PY
