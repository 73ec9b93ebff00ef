#!/usr/bin/python3
"""Writes the decoded elements of every entry of the SGP4 verification file as a CSV,
decoded by python3-sgp4's twoline2rv (WGS-72), as the reference of the TLE decoding tests.

usage: scripts/gen_tle_golden.py [tle_file] [output_csv]
Uses the Debian python3 (python3-sgp4). Lines are cut at 69 characters first, as the
element store keeps them. The output is committed; run this again only when the data changes.
"""
import sys

if sys.argv[1:2] in (["--help"], ["-h"]):
    print(__doc__.strip())
    sys.exit(0)

import csv
import os

from sgp4.earth_gravity import wgs72
from sgp4.io import twoline2rv

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
fixtures = os.path.join(root, "tests/moving_targets/satellites/fixtures")
tle_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(fixtures, "SGP4-VER.TLE")
out_path = sys.argv[2] if len(sys.argv) > 2 else os.path.join(fixtures, "sgp4_ver_decoded.csv")

with open(tle_path, newline="") as f:
    lines = [l.rstrip("\r\n")[:69] for l in f]

rows = []
for i in range(len(lines) - 1):
    if not (lines[i].startswith("1 ") and lines[i + 1].startswith("2 ")):
        continue
    sat = twoline2rv(lines[i], lines[i + 1], wgs72)
    two_digit_year = sat.epochyr % 100
    rows.append({
        "line1": lines[i],
        "line2": lines[i + 1],
        "satnum": sat.satnum,
        "elnum": sat.elnum,
        "epoch": repr(two_digit_year * 1000 + sat.epochdays),
        "julian_epoch": repr(sat.jdsatepoch),
        "xndt2o": repr(sat.ndot),
        "xndd6o": repr(sat.nddot),
        "bstar": repr(sat.bstar),
        "f_xincl": repr(sat.inclo),
        "xnodeo": repr(sat.nodeo),
        "eo": repr(sat.ecco),
        "omegao": repr(sat.argpo),
        "xmo": repr(sat.mo),
        "xno": repr(sat.no_kozai),
        "deep_space": 1 if sat.method == "d" else 0,
    })

with open(out_path, "w", newline="") as f:
    w = csv.DictWriter(f, fieldnames=list(rows[0].keys()), lineterminator="\n")
    w.writeheader()
    w.writerows(rows)
print(f"{len(rows)} entries -> {out_path}")
