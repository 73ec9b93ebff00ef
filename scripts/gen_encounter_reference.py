#!/usr/bin/python3
"""Writes tests/orbit_library/data/encounter_reference.csv: places of bodies whose
osculating heliocentric elements break down, integrated as a Cartesian problem
(the Sun, the eight planets as point masses with the J2 terms of the Earth,
Mars, Jupiter and Saturn) with scipy's DOP853, independently of the orbit
library's integrator:

  earth_approach   passes 0.00025 AU from the Earth; its heliocentric
                   inclination dips near 0 during the passage
  jupiter_flyby    passes 0.003 AU from Jupiter; its heliocentric
                   eccentricity swings above 1
  comet_0 ..       long-period comets with a = 250 000 AU in ten directions,
  comet_9          over their ten years either side of the epoch
  minimoon         bound to the Earth at the epoch (0.004 AU from it, 0.3 km/s
                   slower than the Earth): captured for months, over 400 days
  retro_0 ..       retrograde near-Earth orbits (q 0.95 e 0.2 i 175 and
  retro_2          179.99 degrees, q 0.98 e 0.1 i 179.99 degrees) over a
                   century either side of the epoch
  earth_impact     whose point-mass path about the Earth would pass 2 880 km
                   from its centre: the date it enters the Earth's equatorial
                   radius (6 378.14 km) is written out, with places before it
  jupiter_capture  bound to Jupiter at the epoch (0.05 AU from it, 5.0 km/s
                   about it at its periapsis): held by Jupiter for years,
                   placed 700, 760 and 3 060 days on and 760 days back
  sun_grazer       a comet of perihelion 0.003 AU (inside the Sun's 696 000
                   km), 30 days before its perihelion: the date it enters the
                   Sun is written out, with places before it

The two approaches are set at the date of closest approach and integrated back
to their epoch (20 days before) by the same integrator; their osculating
elements there are written out, and the places come from the forward
integration of that state. Each body is integrated twice, at rtol 1e-11 and
ten times that (1e-10 and 1e-9 for the Jupiter flyby: the noise of some 1e-13
AU in Jupiter's place in the library's theory holds DOP853 at its shortest
steps beyond that so close to it); the larger difference of the two anywhere
is written as the reference's own convergence (AU), and the places are those
of the finer run.

The planets' J2000 positions are those the library itself uses, at each date
the integrator asks for: its units (build/orbit_library/libpendrax_units.a) are
built with g++ into a small shared library around
tests/orbit_library_probe/perturber_library.cpp and called through ctypes.

Needs python3-numpy and python3-scipy (Debian packages).

usage: scripts/gen_encounter_reference.py <build folder> <output.csv> [--only NAME,...]

--only regenerates the bodies named (jupiter_capture, sun_grazer) in the
existing output and keeps every other row as it is.
"""
import sys

if sys.argv[1:2] in (["--help"], ["-h"]) or len(sys.argv) not in (3, 5) or (
        len(sys.argv) == 5 and sys.argv[3] != "--only"):
    print(__doc__.strip())
    sys.exit(0 if sys.argv[1:2] in (["--help"], ["-h"]) else 2)

import ctypes
import math
import os
import subprocess
import tempfile

import numpy as np
from scipy.integrate import solve_ivp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_integration_reference import orbit_axes  # noqa: E402

K = 0.01720209895
K2 = 0.0002959122082855911
EPS0 = 0.4090928040284035
AU_KM = 149597870.0
INVERSE_MASS = np.float32([6023600.0, 408523.5, 328900.5, 3098710.0, 1047.35, 3498.0, 22960.0, 19314.0])
MU = K2 / INVERSE_MASS.astype(np.float64)
# Planets 3-6: radius (km), J2, node and inclination of the equator (degrees).
OBLATENESS = {2: (6378.14, 0.00108263, 0.0, 23.4392), 3: (3397.2, 0.001964, 47.172, 1.85),
              4: (71492.0, 0.01475, 99.949, 1.306), 5: (60268.0, 0.01645, 168.8147, 28.0679)}
D = math.pi / 180.0
ROT = np.array([[1, 0, 0], [0, math.cos(EPS0), -math.sin(EPS0)], [0, math.sin(EPS0), math.cos(EPS0)]])

APPROACH_EPOCH = 2459600.5
APPROACH_OFFSETS = [20.0, 22.0, 25.0, 30.0, 40.0, 50.0]  # days after the epoch; closest at 20
COMET_EPOCH = 2459600.5
COMET_OFFSETS = [-3652.0, -2000.0, -1000.0, -365.25, -100.0, -10.0, 10.0, 100.0, 365.25, 1000.0, 2000.0, 3652.0]
# q (AU), i, omega, Omega (degrees), perihelion time from the epoch (days).
COMETS = [(1.0, 70.0, 100.0, 20.0, 60.0), (0.6, 5.0, 40.0, 300.0, -120.0), (2.5, 175.0, 250.0, 80.0, 300.0),
          (1.4, 120.0, 10.0, 200.0, 15.0), (0.3, 90.0, 180.0, 140.0, -30.0), (3.0, 30.0, 300.0, 10.0, 800.0),
          (1.8, 150.0, 60.0, 250.0, -400.0), (0.9, 45.0, 200.0, 330.0, 150.0), (4.5, 100.0, 120.0, 60.0, -900.0),
          (1.1, 12.0, 330.0, 170.0, 2.0)]
A_COMET = 250000.0


def planets(build):
    """The library's own planet positions at any date: its units built into a
    small shared library around tests/orbit_library_probe/perturber_library.cpp."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    lib = os.path.join(tempfile.mkdtemp(), "planets.so")
    subprocess.run(["g++", "-std=c++20", "-O2", "-shared", "-fPIC", f"-I{root}",
                    os.path.join(root, "tests/orbit_library_probe/perturber_library.cpp"),
                    os.path.join(build, "orbit_library/libpendrax_units.a"), "-o", lib], check=True)
    entry = ctypes.CDLL(lib).pendrax_planet_positions
    entry.argtypes = [ctypes.c_double, ctypes.c_void_p]
    out = np.zeros(24)

    def at(t):
        entry(float(t), out.ctypes.data)
        return out.reshape(8, 3).copy()
    return at


def equator_frame(p):
    """Rotation into planet p's equatorial frame: x along the node, z its pole."""
    _, _, node, incl = OBLATENESS[p]
    cn, sn, ci, si = math.cos(node * D), math.sin(node * D), math.cos(incl * D), math.sin(incl * D)
    return np.array([[cn, sn, 0.0], [-sn * ci, cn * ci, si], [sn * si, -cn * si, ci]])


FRAMES = {p: equator_frame(p) for p in OBLATENESS}


def j2_acceleration(p, delta):
    """Acceleration of the J2 term of planet p (0-based) on a body at -delta from it."""
    radius_km, j2, _, _ = OBLATENESS[p]
    m = FRAMES[p]
    s = -(m @ delta)
    rho = np.linalg.norm(s)
    mu = MU[p]
    rr = radius_km / AU_KM
    zeta = s[2] / rho
    # Gradient of the potential -mu J2 R^2 (3 zeta^2 - 1) / (2 rho^3).
    f = 1.5 * mu * j2 * rr * rr / rho ** 4
    a = -f * np.array([(1 - 5 * zeta * zeta) * s[0] / rho, (1 - 5 * zeta * zeta) * s[1] / rho,
                       (3 - 5 * zeta * zeta) * s[2] / rho])
    return m.T @ a


J2_PLANETS = sorted(OBLATENESS)
J2_FRAMES = np.array([FRAMES[p] for p in J2_PLANETS])
J2_SCALE = np.array([1.5 * MU[p] * OBLATENESS[p][1] * (OBLATENESS[p][0] / AU_KM) ** 2 for p in J2_PLANETS])


def make_rhs(planet_at):
    def rhs(t, y):
        r, v = y[:3], y[3:]
        rn = math.sqrt(r @ r)
        pos = planet_at(t)
        delta = pos - r
        d = np.sqrt(np.einsum("ij,ij->i", delta, delta))
        rho = np.sqrt(np.einsum("ij,ij->i", pos, pos))
        acc = -K2 * r / rn ** 3 + (MU[:, None] * (delta / d[:, None] ** 3 - pos / rho[:, None] ** 3)).sum(axis=0)
        # The J2 terms of planets 3-6, at s = -delta in each planet's frame.
        s = -np.einsum("pij,pj->pi", J2_FRAMES, delta[J2_PLANETS])
        sn = d[J2_PLANETS]
        zeta2 = (s[:, 2] / sn) ** 2
        f = J2_SCALE / sn ** 4
        a = -f[:, None] * np.stack([(1 - 5 * zeta2) * s[:, 0] / sn, (1 - 5 * zeta2) * s[:, 1] / sn,
                                     (3 - 5 * zeta2) * s[:, 2] / sn], axis=1)
        acc = acc + np.einsum("pji,pj->i", J2_FRAMES, a)
        return np.concatenate([v, acc])
    return rhs


def integrate(rhs, t0, y0, times, rtol):
    """States at times (each side of t0 integrated separately)."""
    out = {}
    for side in (-1, 1):
        want = sorted((t for t in times if (t - t0) * side > 0), key=lambda t: abs(t - t0))
        if not want:
            continue
        sol = solve_ivp(rhs, (t0, want[-1]), y0, method="DOP853", rtol=rtol, atol=rtol * 1e-4, t_eval=want,
                        dense_output=False)
        if not sol.success:
            raise SystemExit(sol.message)
        for k, t in enumerate(sol.t):
            out[float(t)] = sol.y[:, k]
    return [out[float(t)] for t in times]


def x_less_sine(x):
    if abs(x) > 0.5:
        return x - math.sin(x)
    term, total, k = x ** 3 / 6, 0.0, 1
    while abs(term) > 1e-30 * abs(x) ** 3:
        total += term
        term *= -x * x / ((2 * k + 2) * (2 * k + 3))
        k += 1
    return total


def state_of_elements(q, e, i, w, node, t_peri, t):
    """Heliocentric J2000 equatorial state of an ellipse at t (angles in degrees)."""
    a = q / (1 - e)
    n = K / a ** 1.5
    m = n * (t - t_peri)
    x = m if e < 0.8 else math.copysign(min(abs(m) ** (1 / 3) * 1.8, math.pi), m)
    for _ in range(200):
        # E - e sin E as (1 - e) E + e (E - sin E), without cancellation.
        dx = (m - ((1 - e) * x + e * x_less_sine(x))) / ((1 - e) + 2 * e * math.sin(x / 2) ** 2)
        x += dx
        if abs(dx) <= 1e-16 * abs(x):
            break
    p, qv = orbit_axes(i * D, w * D, node * D)
    root = math.sqrt((1 - e) * (1 + e))
    half = math.sin(x / 2)
    r = a * ((1 - e) - 2 * half * half) * p + a * root * math.sin(x) * qv
    v = n * a / ((1 - e) + 2 * e * half * half) * (-math.sin(x) * p + root * math.cos(x) * qv)
    return np.concatenate([ROT @ r, ROT @ v])


def elements_of_state(y, t):
    """Osculating (T, i, omega, Omega in radians, e, q) of an elliptic state at t."""
    r, v = ROT.T @ y[:3], ROT.T @ y[3:]
    rn = np.linalg.norm(r)
    h = np.cross(r, v)
    i = math.atan2(math.hypot(h[0], h[1]), h[2])
    node = math.atan2(h[0], -h[1]) % (2 * math.pi)
    ev = ((v @ v - K2 / rn) * r - (r @ v) * v) / K2
    e = np.linalg.norm(ev)
    q = (h @ h) / K2 / (1 + e)
    hhat = h / np.linalg.norm(h)
    nvec = np.array([math.cos(node), math.sin(node), 0.0])
    w = math.atan2(np.cross(nvec, ev) @ hhat, nvec @ ev)
    nu = math.atan2(np.cross(ev, r) @ hhat, ev @ r)
    a = q / (1 - e)
    ecc = math.atan2(math.sqrt(1 - e * e) * math.sin(nu), e + math.cos(nu))
    m = ecc - e * math.sin(ecc)
    return t - m / (K / a ** 1.5), i, w % (2 * math.pi), node, e, q


def approach_state(planet_at, planet, distance, v_rel_kms, t_close):
    """State at closest approach: `distance` AU from the planet along the ecliptic
    pole, moving past it at v_rel_kms along the planet's own motion, tipped so that
    the heliocentric inclination passes 0 (Earth) or the speed is high (Jupiter)."""
    pos = planet_at(t_close)[planet]
    step = 1e-3
    vel = (planet_at(t_close + step)[planet] - planet_at(t_close - step)[planet]) / (2 * step)
    pos_e, vel_e = ROT.T @ pos, ROT.T @ vel
    along = vel_e / np.linalg.norm(vel_e)
    pole = np.array([0.0, 0.0, 1.0])
    v_rel = v_rel_kms * 86400.0 / AU_KM
    if planet == 2:
        # Across the Earth's path, 120 degrees from its motion. The pull
        # towards the Earth turns the out-of-plane speed by about 2 mu / (b v):
        # with 0.35 of it at the closest point, the heliocentric inclination
        # dips to hundredths of a degree.
        turn = 2 * MU[planet] / (distance * v_rel)
        across = math.cos(120 * D) * along + math.sin(120 * D) * np.cross(pole, along)
        rel_v = v_rel * across + 0.35 * turn * pole
    else:
        # Across the planet's motion, fast enough to leave it again: the
        # heliocentric speed at the closest point is far beyond the escape
        # speed from the Sun, the incoming and outgoing ones below it.
        rel_v = v_rel * np.cross(pole, along)
    body = pos_e + distance * pole
    return np.concatenate([ROT @ body, ROT @ (vel_e + rel_v)])


HEADER = [
    "# Generated by scripts/gen_encounter_reference.py (scipy DOP853, rtol 1e-11, the library's planets);"
    " regenerate rather than edit.",
    "# elements: name, epoch, T, i, omega, Omega (radians, J2000 ecliptic), e, q (AU)",
    "# convergence: name, largest difference of the places of the two runs (AU)",
    "# place: name, jd (TT), x, y, z (J2000 equatorial, AU)",
    "# entry: name, jd (TT) the path enters the planet (0: the Sun), the planet (1-8), the two runs' difference"
    " (days)",
]


def write(dst, notes, rows):
    with open(dst, "w") as f:
        for line in HEADER:
            f.write(line + "\n")
        for n in notes:
            f.write(f"# {n}\n")
        for row in rows:
            f.write(",".join([row[0], row[1]] + [repr(float(x)) for x in row[2:]]) + "\n")


def only(build, dst, names):
    """Regenerates the bodies named in the existing output, keeping the rest."""
    generators = {"jupiter_capture": jupiter_capture_rows, "sun_grazer": sun_grazer_rows}
    unknown = [n for n in names if n not in generators]
    if unknown:
        raise SystemExit(f"no generator for {', '.join(unknown)}")
    notes, rows = [], []
    with open(dst) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#"):
                text = line[2:]
                kind = text.split(":")[0]
                if (line.startswith("# Generated") or kind in ("elements", "convergence", "place", "entry")
                        or kind in names):
                    continue
                notes.append(text)
            elif line:
                cells = line.split(",")
                if cells[1] not in names:
                    rows.append((cells[0], cells[1], *[float(c) for c in cells[2:]]))
    near = planets(build)
    rhs = make_rhs(near)
    for n in names:
        rows += generators[n](near, rhs, notes)
    write(dst, notes, rows)


def main():
    build, dst = sys.argv[1], sys.argv[2]
    if len(sys.argv) == 5:
        only(build, dst, sys.argv[4].split(","))
        return
    rows, notes = [], []
    near = planets(build)
    rhs = make_rhs(near)
    for name, planet, distance, speed, tol in (("earth_approach", 2, 0.00025, 6.0, 1e-11),
                                               ("jupiter_flyby", 4, 0.003, 25.0, 1e-10)):
        t_close = APPROACH_EPOCH + 20.0
        close = approach_state(near, planet, distance, speed, t_close)
        y0 = integrate(rhs, t_close, close, [APPROACH_EPOCH], tol)[0]
        el = elements_of_state(y0, APPROACH_EPOCH)
        times = [APPROACH_EPOCH + d for d in APPROACH_OFFSETS]
        fine = integrate(rhs, APPROACH_EPOCH, y0, times, tol)
        coarse = integrate(rhs, APPROACH_EPOCH, y0, times, tol * 10)
        conv = max(np.linalg.norm(a[:3] - b[:3]) for a, b in zip(fine, coarse))
        # The inclination through the passage.
        dense = [APPROACH_EPOCH + 19.5 + 0.002 * k for k in range(501) if k != 250]
        through = [elements_of_state_open(s, t) for s, t in zip(integrate(rhs, APPROACH_EPOCH, y0, dense, tol), dense)]
        incl = [x[0] for x in through]
        ecc = [x[1] for x in through]
        notes.append(f"{name}: elements at the epoch i {el[1] / D:.4f} deg, e {el[4]:.6f}, q {el[5]:.6f} AU; "
                     f"through the passage i from {min(incl) / D:.4f} to {max(incl) / D:.4f} deg, "
                     f"e from {min(ecc):.6f} to {max(ecc):.6f}")
        print(notes[-1], f"convergence {conv:.3g} AU", flush=True)
        rows.append(("elements", name, APPROACH_EPOCH, *el))
        rows.append(("convergence", name, conv))
        for t, s in zip(times, fine):
            rows.append(("place", name, t, *s[:3]))
    rows += impact_rows(near, rhs, notes)
    rows += minimoon_rows(near, rhs, notes)
    rows += retrograde_rows(rhs)
    rows += jupiter_capture_rows(near, rhs, notes)
    rows += sun_grazer_rows(near, rhs, notes)
    far = near
    rhs = make_rhs(far)
    for k, (q, i, w, node, dt) in enumerate(COMETS):
        name = f"comet_{k}"
        e = 1 - q / A_COMET
        t_peri = COMET_EPOCH + dt
        y0 = state_of_elements(q, e, i, w, node, t_peri, COMET_EPOCH)
        times = [COMET_EPOCH + d for d in COMET_OFFSETS]
        rows += orbit_rows(rhs, name, COMET_EPOCH, y0, times, (t_peri, i * D, w * D, node * D, e, q))[0]
    write(dst, notes, rows)
    for n in notes:
        print(n)
    for row in rows:
        if row[0] == "convergence":
            print(f"{row[1]}: convergence {row[2]:.3g} AU")


IMPACT_PERICENTRE_KM = 2880.0
IMPACT_V_INFINITY_KMS = 6.0
IMPACT_OFFSETS = [5.0, 10.0, 15.0, 19.0]  # days after the epoch, all before the entry
EARTH_RADIUS_KM = 6378.14


def impact_rows(planet_at, rhs, notes):
    """A body on a path 2 880 km from the Earth's centre (its closest point 20
    days after the epoch, on the point-mass hyperbola of 6 km/s at infinity):
    its elements at the epoch, places before it reaches the Earth and the date
    it enters the Earth's equatorial radius."""
    t_close = APPROACH_EPOCH + 20.0
    pos = planet_at(t_close)[2]
    step = 1e-3
    vel = (planet_at(t_close + step)[2] - planet_at(t_close - step)[2]) / (2 * step)
    pos_e, vel_e = ROT.T @ pos, ROT.T @ vel
    along = vel_e / np.linalg.norm(vel_e)
    pole = np.array([0.0, 0.0, 1.0])
    rp = IMPACT_PERICENTRE_KM / AU_KM
    v_inf = IMPACT_V_INFINITY_KMS * 86400.0 / AU_KM
    v_p = math.sqrt(v_inf ** 2 + 2 * MU[2] / rp)
    across = np.cross(pole, along)
    close = np.concatenate([ROT @ (pos_e + rp * pole), ROT @ (vel_e + v_p * across)])
    y0 = integrate(rhs, t_close, close, [APPROACH_EPOCH], 1e-11)[0]
    el = elements_of_state(y0, APPROACH_EPOCH)
    radius = EARTH_RADIUS_KM / AU_KM

    def entry(t, y):
        return np.linalg.norm(planet_at(t)[2] - y[:3]) - radius
    entry.terminal = True
    entry.direction = -1
    found = []
    for tol in (1e-11, 1e-10):
        sol = solve_ivp(rhs, (APPROACH_EPOCH, t_close), y0, method="DOP853", rtol=tol, atol=tol * 1e-4,
                        events=entry)
        if not sol.t_events[0].size:
            raise SystemExit("earth_impact: no entry into the Earth")
        found.append(float(sol.t_events[0][0]))
    times = [APPROACH_EPOCH + d for d in IMPACT_OFFSETS]
    fine = integrate(rhs, APPROACH_EPOCH, y0, times, 1e-11)
    coarse = integrate(rhs, APPROACH_EPOCH, y0, times, 1e-10)
    conv = max(np.linalg.norm(a[:3] - b[:3]) for a, b in zip(fine, coarse))
    notes.append(f"earth_impact: elements at the epoch e {el[4]:.6f}, q {el[5]:.6f} AU; enters the Earth at "
                 f"JD {found[0]:.6f} (the two runs {abs(found[0] - found[1]) * 86400:.3g} s apart)")
    print(notes[-1], f"convergence {conv:.3g} AU", flush=True)
    rows = [("elements", "earth_impact", APPROACH_EPOCH, *el), ("convergence", "earth_impact", conv),
            ("entry", "earth_impact", found[0], 3.0, abs(found[0] - found[1]))]
    for t, s in zip(times, fine):
        rows.append(("place", "earth_impact", t, *s[:3]))
    return rows


MINIMOON_OFFSETS = [-400.0, -200.0, 100.0, 200.0, 300.0, 365.25, 400.0]
# q (AU), e, i, omega, Omega (degrees); at perihelion at the epoch.
RETROGRADE = [(0.95, 0.2, 175.0, 30.0, 100.0), (0.95, 0.2, 179.99, 30.0, 100.0), (0.98, 0.1, 179.99, 30.0, 100.0)]
RETROGRADE_OFFSETS = [-36525.0, -18262.5, -3652.5, 3652.5, 18262.5, 36525.0]


def minimoon_rows(planet_at, rhs, notes):
    """A body bound to the Earth at the epoch: 0.004 AU from it, on the side away
    from the Sun, 0.3 km/s slower than the Earth along its motion."""
    t = APPROACH_EPOCH
    earth = planet_at(t)[2]
    v_earth = (planet_at(t + 0.01)[2] - planet_at(t - 0.01)[2]) / 0.02
    out = earth / np.linalg.norm(earth)
    along = v_earth / np.linalg.norm(v_earth)
    y0 = np.concatenate([earth + 0.004 * out, v_earth - 0.3 * 86400.0 / AU_KM * along])
    times = [t + d for d in MINIMOON_OFFSETS]
    rows, fine = orbit_rows(rhs, "minimoon", t, y0, times, elements_of_state(y0, t))
    geo = [np.linalg.norm(s[:3] - planet_at(tt)[2]) for s, tt in zip(fine, times)]
    notes.append("minimoon: from the Earth " + ", ".join(f"{d:+g} d {g:.4f} AU" for d, g in zip(MINIMOON_OFFSETS, geo)))
    print(notes[-1], flush=True)
    return rows


def orbit_rows(rhs, name, t0, y0, times, elements):
    """The rows of a body integrated from the state y0 at t0 (its elements
    there as given), at rtol 1e-11 and 1e-10; and its states at times."""
    fine = integrate(rhs, t0, y0, times, 1e-11)
    coarse = integrate(rhs, t0, y0, times, 1e-10)
    conv = max(np.linalg.norm(a[:3] - b[:3]) for a, b in zip(fine, coarse))
    print(f"{name}: convergence {conv:.3g} AU", flush=True)
    rows = [("elements", name, t0, *elements), ("convergence", name, conv)]
    for t, s in zip(times, fine):
        rows.append(("place", name, t, *s[:3]))
    return rows, fine


def retrograde_rows(rhs):
    rows = []
    t = APPROACH_EPOCH
    for k, (q, e, i, w, node) in enumerate(RETROGRADE):
        y0 = state_of_elements(q, e, i, w, node, t, t)
        rows += orbit_rows(rhs, f"retro_{k}", t, y0, [t + d for d in RETROGRADE_OFFSETS],
                           (t, i * D, w * D, node * D, e, q))[0]
    return rows


JUPITER_CAPTURE_OFFSETS = [700.0, 760.0, 3060.0, -760.0]


def jupiter_capture_rows(planet_at, rhs, notes):
    """A body bound to Jupiter at the epoch: 0.05 AU from it on the side away
    from the Sun, 5.0 km/s about it along Jupiter's own motion (its periapsis:
    below the 5.8 km/s of escape there)."""
    t = APPROACH_EPOCH
    jupiter = planet_at(t)[4]
    v_jupiter = (planet_at(t + 0.01)[4] - planet_at(t - 0.01)[4]) / 0.02
    out = jupiter / np.linalg.norm(jupiter)
    along = v_jupiter - (v_jupiter @ out) * out
    along /= np.linalg.norm(along)
    y0 = np.concatenate([jupiter + 0.05 * out, v_jupiter + 5.0 * 86400.0 / AU_KM * along])
    times = [t + d for d in JUPITER_CAPTURE_OFFSETS]
    rows, fine = orbit_rows(rhs, "jupiter_capture", t, y0, times, elements_of_state(y0, t))
    # How near Jupiter it stays: the largest distance on a daily grid each side.
    far = 0.0
    for side in (-1, 1):
        grid = [t + side * d for d in range(1, int(max(abs(x) for x in JUPITER_CAPTURE_OFFSETS if x * side > 0)) + 1)]
        states = integrate(rhs, t, y0, grid, 1e-10)
        far = max(far, max(np.linalg.norm(s[:3] - planet_at(tt)[4]) for s, tt in zip(states, grid)))
    geo = [np.linalg.norm(s[:3] - planet_at(tt)[4]) for s, tt in zip(fine, times)]
    notes.append("jupiter_capture: from Jupiter " + ", ".join(
        f"{d:+g} d {g:.4f} AU" for d, g in zip(JUPITER_CAPTURE_OFFSETS, geo)) + f"; at most {far:.4f} AU on the way")
    print(notes[-1], flush=True)
    return rows


SUN_RADIUS_KM = 696000.0
SUN_GRAZER = (0.003, 0.9999, 144.0, 80.0, 10.0)  # q (AU), e, i, omega, Omega (degrees)
SUN_GRAZER_OFFSETS = [10.0, 25.0, 29.0, 29.9]  # days after the epoch; perihelion at 30


def sun_grazer_rows(planet_at, rhs, notes):
    """A comet whose perihelion (0.003 AU) lies inside the Sun: its elements 30
    days before the perihelion, places before it reaches the Sun and the date
    it enters the Sun's radius."""
    t = APPROACH_EPOCH
    q, e, i, w, node = SUN_GRAZER
    t_peri = t + 30.0
    y0 = state_of_elements(q, e, i, w, node, t_peri, t)
    radius = SUN_RADIUS_KM / AU_KM

    def entry(tt, y):
        return np.linalg.norm(y[:3]) - radius
    entry.terminal = True
    entry.direction = -1
    found = []
    for tol in (1e-11, 1e-10):
        sol = solve_ivp(rhs, (t, t_peri + 1.0), y0, method="DOP853", rtol=tol, atol=tol * 1e-4, events=entry)
        if not sol.t_events[0].size:
            raise SystemExit("sun_grazer: no entry into the Sun")
        found.append(float(sol.t_events[0][0]))
    times = [t + d for d in SUN_GRAZER_OFFSETS]
    fine = integrate(rhs, t, y0, times, 1e-11)
    coarse = integrate(rhs, t, y0, times, 1e-10)
    conv = max(np.linalg.norm(a[:3] - b[:3]) for a, b in zip(fine, coarse))
    notes.append(f"sun_grazer: q {q} AU, e {e}, perihelion 30 days after the epoch; enters the Sun at "
                 f"JD {found[0]:.6f} (the two runs {abs(found[0] - found[1]) * 86400:.3g} s apart)")
    print(notes[-1], f"convergence {conv:.3g} AU", flush=True)
    rows = [("elements", "sun_grazer", t, t_peri, i * D, w * D, node * D, e, q), ("convergence", "sun_grazer", conv),
            ("entry", "sun_grazer", found[0], 0.0, abs(found[0] - found[1]))]
    for tt, s in zip(times, fine):
        rows.append(("place", "sun_grazer", tt, *s[:3]))
    return rows


def elements_of_state_open(y, t):
    """Inclination and eccentricity of any state."""
    r, v = ROT.T @ y[:3], ROT.T @ y[3:]
    rn = np.linalg.norm(r)
    h = np.cross(r, v)
    ev = ((v @ v - K2 / rn) * r - (r @ v) * v) / K2
    return math.atan2(math.hypot(h[0], h[1]), h[2]), np.linalg.norm(ev)


if __name__ == "__main__":
    main()
