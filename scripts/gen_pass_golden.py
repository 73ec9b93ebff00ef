#!/usr/bin/python3
"""Writes the passes of the fixture element sets over a fixed site and day, found by
python3-skyfield's event search, as the reference of the pass search tests.

usage: scripts/gen_pass_golden.py [tle_file] [output_csv]
Uses the Debian python3 (python3-skyfield, python3-sgp4). The dates are UTC and UT1 is
taken equal to UTC (a fixed Delta T of TT - UTC), as the pass search does. Skyfield's
find_events can place a rise or a set several seconds off the true crossing, so each
rise and set is refined by bisection on the (unrefracted) altitude, and each culmination
by a golden-section search of the altitude. The output is committed; run this again
only when the data or the settings below change.
"""
import sys

if sys.argv[1:2] in (["--help"], ["-h"]):
    print(__doc__.strip())
    sys.exit(0)

import csv
import math
import os

from skyfield.api import EarthSatellite, load, wgs84

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
fixtures = os.path.join(root, "tests/moving_targets/satellites/fixtures")
tle_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(fixtures, "pass_elements.tle")
out_path = sys.argv[2] if len(sys.argv) > 2 else os.path.join(fixtures, "pass_golden.csv")

# The settings the tests use.
LATITUDE_DEG, LONGITUDE_EAST_DEG, HEIGHT_M = 45.5, 6.0, 300.0
START = (2008, 9, 20, 12, 0, 0)
WINDOW_HOURS = 24.0
MIN_ELEVATION_DEG = 10.0
TT_MINUS_UTC_S = 32.184 + 33.0  # leap seconds of 2008; UT1 = UTC

ts = load.timescale(delta_t=TT_MINUS_UTC_S)
site = wgs84.latlon(LATITUDE_DEG, LONGITUDE_EAST_DEG, elevation_m=HEIGHT_M)


def altitude(sat, jd):
    alt, _, _ = (sat - site).at(ts.ut1_jd(jd)).altaz()
    return alt.degrees


def refine_crossing(sat, jd, level):
    lo, hi = jd - 30 / 86400, jd + 30 / 86400
    f_lo = altitude(sat, lo) - level
    for _ in range(60):
        mid = (lo + hi) / 2
        f_mid = altitude(sat, mid) - level
        if (f_mid < 0) == (f_lo < 0):
            lo, f_lo = mid, f_mid
        else:
            hi = mid
    return (lo + hi) / 2


def refine_maximum(sat, jd):
    a, b = jd - 60 / 86400, jd + 60 / 86400
    g = (math.sqrt(5) - 1) / 2
    for _ in range(80):
        c, d = b - g * (b - a), a + g * (b - a)
        if altitude(sat, c) > altitude(sat, d):
            b = d
        else:
            a = c
    return (a + b) / 2


def rate_deg_per_s(sat, jd):
    h = 0.5 / 86400
    return abs(altitude(sat, jd + h) - altitude(sat, jd - h))


def angular_speed_deg_per_s(sat, jd):
    h = 0.5 / 86400
    p1 = (sat - site).at(ts.ut1_jd(jd - h)).position.km
    p2 = (sat - site).at(ts.ut1_jd(jd + h)).position.km
    n1, n2 = math.sqrt(sum(x * x for x in p1)), math.sqrt(sum(x * x for x in p2))
    c = sum(x * y for x, y in zip(p1, p2)) / n1 / n2
    return math.degrees(math.acos(min(1.0, c)))


with open(tle_path, newline="") as f:
    lines = [l.rstrip("\r\n")[:69] for l in f if l.strip()]

t0 = ts.ut1(*START)
t1 = ts.ut1_jd(t0.ut1 + WINDOW_HOURS / 24)
rows = []
for i in range(0, len(lines) - 2, 3):
    name, l1, l2 = lines[i].strip(), lines[i + 1], lines[i + 2]
    sat = EarthSatellite(l1, l2, name, ts)
    times, events = sat.find_events(site, t0, t1, altitude_degrees=MIN_ELEVATION_DEG)
    rise = culm = None
    for t, e in zip(times, events):
        if e == 0:
            rise, culm = refine_crossing(sat, t.ut1, MIN_ELEVATION_DEG), None
        elif e == 1 and rise is not None:
            culm = refine_maximum(sat, t.ut1)
        elif e == 2 and rise is not None and culm is not None:
            down = refine_crossing(sat, t.ut1, MIN_ELEVATION_DEG)
            rows.append({
                "satellite": name,
                "rise_jd": repr(rise),
                "max_jd": repr(culm),
                "set_jd": repr(down),
                "max_elevation_deg": repr(altitude(sat, culm)),
                "rise_rate_deg_s": repr(rate_deg_per_s(sat, rise)),
                "set_rate_deg_s": repr(rate_deg_per_s(sat, down)),
                "max_speed_deg_s": repr(angular_speed_deg_per_s(sat, culm)),
            })
            rise = culm = None

with open(out_path, "w", newline="") as f:
    w = csv.DictWriter(f, fieldnames=list(rows[0].keys()), lineterminator="\n")
    w.writeheader()
    w.writerows(rows)
print(f"{len(rows)} passes written to {out_path}")
