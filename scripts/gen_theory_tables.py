#!/usr/bin/env python3
"""Writes orbit_library/theory_tables.cpp from the published tables of the
analytic theories: Newcomb's Sun (its principal planetary, lunar and
long-period terms) and the lunar theory, planetary mean elements and principal
perturbations of Astronomical Formulae for Calculators (1979).

Every table's row count is checked against the theory's structure, and the
rows the theory's description prints (Mercury's eight terms, the Sun's
long-period terms) must appear exactly as printed.

usage: scripts/gen_theory_tables.py <afc1979 folder> <output.cpp>
"""
import sys

if sys.argv[1:2] in (["--help"], ["-h"]):
    print(__doc__.strip())
    sys.exit(0)

import csv
import os


def read(folder, name):
    with open(os.path.join(folder, name), newline="") as f:
        return list(csv.DictReader(line for line in f if not line.startswith("#")))


def need(condition, message):
    if not condition:
        raise SystemExit("gen_theory_tables: " + message)


def num(text):
    text = text.strip()
    need(text != "", "empty number")
    float(text)
    text = text[1:] if text.startswith("+") else text
    return text if any(c in text for c in ".eE") else text + ".0"


def count(rows, **match):
    return sum(1 for r in rows if all(r[k] == v for k, v in match.items()))


SUN_PERTURBERS = ["venus", "mars", "jupiter", "saturn"]
SUN_QUANTITY = {"lon": "SunQuantity::kLongitude", "lat": "SunQuantity::kLatitude", "logr": "SunQuantity::kLogRadius"}
MOON_ELEMENTS = {"Lp": "kMoonLp", "M": "kMoonM", "Mp": "kMoonMp", "D": "kMoonD", "F": "kMoonF", "Omega": "kMoonOmega",
                 "E": "kMoonE", "beta_factor": "kMoonE"}
PLANETS = ["mercury", "venus", "earth", "mars", "jupiter", "saturn", "uranus", "neptune"]
INNER_QUANTITY = {"dLM": "InnerQuantity::kLongitudeAndAnomaly", "dlon": "InnerQuantity::kLongitude",
                  "dr": "InnerQuantity::kRadius"}
OUTER_QUANTITY = {"A": "OuterQuantity::kA", "B": "OuterQuantity::kB", "de": "OuterQuantity::kE",
                  "da": "OuterQuantity::kA_axis", "dlon": "OuterQuantity::kLongitude",
                  "dlat": "OuterQuantity::kLatitude", "dr": "OuterQuantity::kRadius"}
FACTOR = {"1": "Factor::kOne", "sin": "Factor::kSin", "cos": "Factor::kCos"}

# As the theory's description prints them: quantity, amplitude, multipliers of
# M1..M8, phase.
MERCURY_PRINTED = [
    ("dlon", "0.00204", [-2, 5, 0, 0, 0, 0, 0, 0], 12.220),
    ("dlon", "0.00103", [-1, 2, 0, 0, 0, 0, 0, 0], -160.692),
    ("dlon", "0.00091", [-1, 0, 0, 0, 2, 0, 0, 0], -37.003),
    ("dlon", "0.00078", [-3, 5, 0, 0, 0, 0, 0, 0], 10.137),
    ("dr", "0.000007525", [-1, 0, 0, 0, 2, 0, 0, 0], 53.013),
    ("dr", "0.000006802", [-3, 5, 0, 0, 0, 0, 0, 0], -259.918),
    ("dr", "0.000005457", [-2, 2, 0, 0, 0, 0, 0, 0], -71.188),
    ("dr", "0.000003569", [-1, 5, 0, 0, 0, 0, 0, 0], -77.75),
]
LONG_PERIOD_PRINTED = [(6.400, 0.0, 231.19, 20.20), (1.882, -0.016, 57.24, 150.27), (0.266, 0.0, 31.8, 119.0)]


def main():
    folder, dst = sys.argv[1], sys.argv[2]
    out = []
    w = out.append

    # --- Sun: planetary terms
    spt = read(folder, "afc_sun_newcomb_planet_terms.csv")
    for p, (nl, nb, nr) in zip(SUN_PERTURBERS, [(15, 3, 11), (14, 0, 9), (12, 1, 10), (4, 0, 3)]):
        got = (count(spt, perturber=p, quantity="lon"), count(spt, perturber=p, quantity="lat"),
               count(spt, perturber=p, quantity="logr"))
        need(got == (nl, nb, nr), f"Sun terms of {p}: {got}")
    need(len(spt) == 82, f"Sun planet terms: {len(spt)}")
    san = {r["planet"]: r for r in read(folder, "afc_sun_newcomb_planet_anomalies.csv")}
    w("// M_p = c0 + c1 T (degrees): Venus, Mars, Jupiter, Saturn.")
    w("const double kSunPerturberAnomaly[4][2] = {")
    for p in SUN_PERTURBERS:
        w(f"    {{{num(san[p]['c0_deg'])}, {num(san[p]['c1_deg_per_cy'])}}},  // {p}")
    w("};\n")
    w("const SunPlanetTerm kSunPlanetTerms[] = {")
    for r in spt:
        w(f"    {{{SUN_PERTURBERS.index(r['perturber'])}, {SUN_QUANTITY[r['quantity']]}, {int(r['i'])}, {int(r['j'])}, "
          f"{num(r['amp'])}, {num(r['phi_deg'])}}},")
    w("};")
    w(f"const int kSunPlanetTermCount = {len(spt)};\n")

    # --- Sun: the Moon's terms
    smt = read(folder, "afc_sun_newcomb_moon_terms.csv")
    need((count(smt, quantity="lon"), count(smt, quantity="lat"), count(smt, quantity="logr")) == (5, 1, 5),
         "Sun terms of the Moon")
    w("const SunMoonTerm kSunMoonTerms[] = {")
    for r in smt:
        w(f"    {{{SUN_QUANTITY[r['quantity']]}, {num(r['amp'])}, {'true' if r['fn'] == 'cos' else 'false'}, "
          f"{int(r['nD'])}, {int(r['nMp'])}, {int(r['nM'])}, {int(r['nF'])}}},")
    w("};")
    w(f"const int kSunMoonTermCount = {len(smt)};\n")

    # --- Sun: long-period terms, as printed
    slp = read(folder, "afc_sun_newcomb_long_period.csv")
    need(len(slp) == 3, "long-period terms")
    for r, printed in zip(slp, LONG_PERIOD_PRINTED):
        values = (float(r["amp_arcsec"]), float(r["amp_T_arcsec_per_cy"]), float(r["a0_deg"]), float(r["a1_deg_per_cy"]))
        need(values == printed and r["fn"] == "sin", f"long-period term {values} is not as printed")
    w("const SunLongPeriodTerm kSunLongPeriodTerms[3] = {")
    for r in slp:
        w(f"    {{{num(r['amp_arcsec'])}, {num(r['amp_T_arcsec_per_cy'])}, {num(r['a0_deg'])}, {num(r['a1_deg_per_cy'])}}},")
    w("};\n")

    # --- Moon
    mel = {r["element"]: r for r in read(folder, "afc_moon_mean_elements.csv")}
    need(list(mel) == ["Lp", "M", "Mp", "D", "F", "Omega", "E"], "Moon mean elements")
    w("const Cubic kMoonMeanElements[kMoonElementCount] = {")
    for k, r in mel.items():
        w(f"    {{{{{num(r['c0_deg'])}, {num(r['c1_deg_per_cy'])}, {num(r['c2_deg_per_cy2'])}, "
          f"{num(r['c3_deg_per_cy3'])}}}}},  // {k}")
    w("};\n")
    cor = read(folder, "afc_moon_additive_corrections.csv")
    need(len(cor) == 15 and count(cor, element="beta_factor") == 2, "Moon corrections")
    first = cor[0]
    need((first["element"], first["amp_deg"], first["a0_deg"], first["a1_deg_per_cy"]) == ("Lp", "0.000233", "51.2", "20.2"),
         "first Moon correction is not 0.000233 sin(51.2 + 20.2 T)")
    w("const MoonCorrection kMoonCorrections[] = {")
    for r in cor:
        w(f"    {{{MOON_ELEMENTS[r['element']]}, {num(r['amp_deg'])}, {'true' if r['fn'] == 'cos' else 'false'}, "
          f"{num(r['a0_deg'])}, {num(r['a1_deg_per_cy'])}, {num(r['a2_deg_per_cy2'])}, "
          f"{'true' if r['arg_plus_Omega'] == '1' else 'false'}}},")
    w("};")
    w(f"const int kMoonCorrectionCount = {len(cor)};\n")

    def moon_series(name, rows, expected):
        need(len(rows) == expected, f"{name}: {len(rows)} terms")
        w(f"const MoonTerm {name}[{expected}] = {{")
        for r in rows:
            w(f"    {{{num(r['coef_deg'])}, {int(r['D'])}, {int(r['M'])}, {int(r['Mp'])}, {int(r['F'])}, "
              f"{int(r['E_power'])}}},")
        w("};\n")

    moon_series("kMoonLongitude", read(folder, "afc_moon_longitude.csv"), 50)
    moon_series("kMoonLatitude", read(folder, "afc_moon_latitude.csv"), 45)
    par = read(folder, "afc_moon_parallax.csv")
    need(all(par[0][k] == "0" for k in ("D", "M", "Mp", "F")), "parallax constant row")
    w(f"const double kMoonParallaxConstantDeg = {num(par[0]['coef_deg'])};\n")
    moon_series("kMoonParallax", par[1:], 30)

    # --- Planets: mean elements
    pel = {}
    for r in read(folder, "afc_planet_elements.csv"):
        pel.setdefault(r["planet"], {})[r["element"]] = r
    need(list(pel) == PLANETS, "planet list")
    w("const PlanetElements kPlanetElements[8] = {")
    for p in PLANETS:
        cubics = []
        for k in ("L", "a", "e", "i", "omega", "Omega", "M"):
            r = pel[p].get(k)
            cubics.append("{{" + ", ".join(num(r[c]) for c in ("c0", "c1", "c2", "c3")) + "}}" if r else "{{0, 0, 0, 0}}")
        need(p == "earth" or len(pel[p]) == 7, f"elements of {p}")
        w(f"    {{{', '.join(cubics)}}},  // {p}")
    w("};\n")

    # --- Mercury, Venus, Mars
    inner = read(folder, "afc_planet_terms_inner.csv")
    need((count(inner, planet="mercury"), count(inner, planet="venus"), count(inner, planet="mars")) == (8, 13, 24),
         "inner planet term counts")
    need((count(inner, planet="venus", quantity="dLM"), count(inner, planet="venus", quantity="dlon"),
          count(inner, planet="venus", quantity="dr")) == (1, 5, 7), "Venus term kinds")
    mercury = [r for r in inner if r["planet"] == "mercury"]
    for r, (q, amp, n, phase) in zip(mercury, MERCURY_PRINTED):
        got = (r["quantity"], r["amp"], [int(r[f"n{k}"]) for k in range(1, 9)], float(r["phase_deg"]), r["fn"])
        need(got == (q, amp, n, phase, "cos"), f"Mercury term {got} is not as printed")
    w("const InnerTerm kInnerTerms[] = {")
    for r in inner:
        n = ", ".join(str(int(r[f"n{k}"])) for k in range(1, 9))
        w(f"    {{{PLANETS.index(r['planet']) + 1}, {INNER_QUANTITY[r['quantity']]}, {num(r['amp'])}, "
          f"{'true' if r['fn'] == 'cos' else 'false'}, {{{n}}}, {num(r['phase_deg'])}, {num(r['rate_deg_per_cy'])}}},")
    w("};")
    w(f"const int kInnerTermCount = {len(inner)};\n")

    # --- Jupiter to Neptune
    outer = read(folder, "afc_planet_terms_outer.csv")
    need([count(outer, planet=p) for p in PLANETS[4:]] == [81, 132, 43, 26], "outer planet term counts")
    w("const OuterTerm kOuterTerms[] = {")
    for r in outer:
        a1 = ", ".join(str(int(r[f"a1_{k}"])) for k in "PQSG")
        a2 = ", ".join(str(int(r[f"a2_{k}"])) for k in "PQSG")
        w(f"    {{{PLANETS.index(r['planet']) + 1}, {OUTER_QUANTITY[r['quantity']]}, {num(r['scale'])}, {num(r['c0'])}, "
          f"{num(r['c1_ups'])}, {num(r['c2_ups2'])}, {FACTOR[r['f1']]}, {{{a1}}}, {FACTOR[r['f2']]}, {{{a2}}}}},"
          f"  // {r['arg1_text']} {r['arg2_text']}".rstrip())
    w("};")
    w(f"const int kOuterTermCount = {len(outer)};\n")
    aux = {r["name"]: r for r in read(folder, "afc_planet_aux_arguments.csv")}
    need(aux["ups"]["c0"] == "0.1" and aux["ups"]["c1"] == "0.2", "upsilon")
    w("const double kAuxiliaryArguments[4][2] = {")
    for k in "PQSG":
        w(f"    {{{num(aux[k]['c0'])}, {num(aux[k]['c1'])}}},  // {k}")
    w("};\n")

    with open(dst, "w") as f:
        f.write("// Generated by scripts/gen_theory_tables.py from the published tables of\n")
        f.write("// Newcomb's Sun and Astronomical Formulae for Calculators (1979);\n")
        f.write("// regenerate rather than edit.\n")
        f.write('#include "orbit_library/theory_tables.h"\n\n')
        f.write("namespace pendrax {\n\n")
        f.write("\n".join(out))
        f.write("}  // namespace pendrax\n")


if __name__ == "__main__":
    main()
