#!/usr/bin/python3
"""Writes states of every entry of the SGP4 verification file at times other than its listed
ones, computed by python3-sgp4's own Python propagator (the revised model, WGS-72, improved
mode), as the reference of the propagator's agreement test.

usage: scripts/gen_sgp4_reference.py [tle_file] [output_csv]
Uses the Debian python3 (python3-sgp4). For each entry: 40 times spread over its listed span,
offset from the listed steps, and for the long-lived deep-space entries a few more out to a
year. A time the model refuses gives its error number and no state. The output is committed;
run this again only when the data changes.
"""
import sys

if sys.argv[1:2] in (["--help"], ["-h"]):
    print(__doc__.strip())
    sys.exit(0)

import csv
import os

from sgp4.earth_gravity import wgs72
from sgp4.io import twoline2rv
from sgp4.propagation import sgp4

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
fixtures = os.path.join(root, "tests/moving_targets/satellites/fixtures")
tle_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(fixtures, "SGP4-VER.TLE")
out_path = sys.argv[2] if len(sys.argv) > 2 else os.path.join(fixtures, "sgp4_ver_python.csv")

with open(tle_path, newline="") as f:
    lines = [l.rstrip("\r\n") for l in f]

rows = []
for i in range(len(lines) - 1):
    if not (lines[i].startswith("1 ") and lines[i + 1].startswith("2 ")):
        continue
    line1, line2 = lines[i][:69], lines[i + 1][:69]
    start, stop, step = (float(x) for x in lines[i + 1][69:].split())
    times = [start + (stop - start) * (k + 0.37) / 40.0 for k in range(40)]
    sat = twoline2rv(line1, line2, wgs72)
    if sat.method == "d" and stop - start < 1e5:
        times += [stop + d * 1440.0 for d in (3.3, 30.7, 99.1, 365.2)]
    for t in times:
        # A fresh model for each time: an error leaves the record's state behind.
        sat = twoline2rv(line1, line2, wgs72)
        r, v = sgp4(sat, t)
        row = {"line1": line1, "line2": line2, "tsince": repr(t), "error": sat.error}
        ok = sat.error == 0 and r and r[0] is not False
        for k, axis in enumerate("xyz"):
            row["r" + axis] = repr(r[k]) if ok else ""
        for k, axis in enumerate("xyz"):
            row["v" + axis] = repr(v[k]) if ok else ""
        rows.append(row)

with open(out_path, "w", newline="") as f:
    w = csv.DictWriter(f, fieldnames=list(rows[0].keys()), lineterminator="\n")
    w.writeheader()
    w.writerows(rows)
print(f"{len(rows)} states -> {out_path}")
