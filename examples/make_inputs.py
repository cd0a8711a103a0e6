#!/usr/bin/env python3
"""Writes the input files of the example run into a folder.

Every value here is synthetic: an idealised continent, a plausible parameter
set and smooth greenhouse-gas curves with roughly glacial-cycle shapes. They
exercise the model's inputs; they are not observations.

  make_inputs.py OUTDIR

writes, in OUTDIR:
  topo.dat    bed topography of the 81 x 81 grid of 5-degree cells
              (gridded field file: 83 x 83 points with the halo ring)
  parms.txt   parameter file, one set of 18 values
  tsteps.txt  time-step change file
  co2.kvo     CO2 history, 100-year spacing, 0 ka first
  pCH4.dat    CH4 history, 100-year spacing, 0 ka first
"""

import math
import os
import sys

NI = NJ = 81          # active cells of the domain
DPHID = DTHED = 5.0   # cell spacing, degrees (10 km per degree: 50 km cells)
XLONMI, YLATMI = 0.0, 0.0
XLONMA, YLATMA = NI * DPHID, NJ * DTHED   # 405 x 405 degrees = 4050 km
HISTORY_YEARS = 130000.0  # the histories reach back beyond the run's start
SPACING = 100.0


def bed_depth(i, j):
    """Bed depth in metres, positive below sea level, at halo cell (i, j).

    A continent whose interior rises to about 1200 m above sea level, a
    ridge across it, and a shelf sloping to about 750 m deep water at the
    middle of each edge and about 1800 m in the corners.
    Row 1 is the northern row: y falls as j grows.
    """
    x = (i - 0.5) * DPHID + XLONMI
    y = (0.5 - j) * DTHED + YLATMA
    cx, cy = 0.5 * XLONMA, 0.5 * YLATMA
    r = math.hypot(x - cx, y - cy) / (0.5 * XLONMA)   # 0 at the centre, 1 at the mid-edges
    elevation = 1200.0 * math.exp(-(r / 0.55) ** 2)     # central dome
    elevation += 500.0 * math.exp(-((x - 0.7 * XLONMA) / 25.0) ** 2) * max(0.0, 1.0 - r)  # ridge
    elevation -= 600.0 * max(0.0, r - 0.75) / 0.25 + 150.0 * r   # shelf and margin
    return -elevation


def write_topography(path):
    points = NI + 2
    with open(path, "w") as f:
        f.write("synthetic bed topography of the example continent (m, + below sea level)\n")
        f.write("3 0 0.0\n")   # field code 3 (bed depth), format code, no scaling
        f.write(f"{points} {points} {XLONMI} {XLONMA} {YLATMI} {YLATMA} {DPHID} {DTHED}\n")
        f.write("made by examples/make_inputs.py\n")
        f.write("time (years):        0.0\n")   # read as 15X,F14.1
        # Rows from the southernmost (j = nj + 1) to the northernmost (j = 0),
        # each holding columns i = 0 .. ni + 1.
        for j in range(NJ + 1, -1, -1):
            f.write(" ".join(f"{bed_depth(i, j):.2f}" for i in range(NI + 2)) + "\n")
        f.write("111\n")   # end check value of a topography file


def write_parameters(path):
    # rmu, fslid, lapse (-0.01 K/m units), melt, hpre, precref, rtnorth (-10 C
    # units), rtgrad, powb/10, rcfrict, ramp width, min weight, crhnosb, dykm,
    # exponent/10, hwbcrit, drain rate, neff factor exponents. The reported-only
    # crhnosb is kept below 10 so that the F7.5 parameter echo can show it.
    values = [1.0, 0.5, 0.65, 0.8, 0.7, 0.3, 1.0, 0.5, 0.2, 1.0, 0.5, 0.2, 2.5, 0.9, 0.3, -0.5, 0.0, 0.0]
    with open(path, "w") as f:
        f.write(" ".join(f"{v}" for v in values) + "\n")


def write_time_steps(path):
    # (change time in hundreds of years, new ice time step in years); a step
    # below 0.0001 ends the table.
    with open(path, "w") as f:
        f.write("-1150 2.0\n")    # from -115 ka on, 2-year steps
        f.write("-200 1.0\n")     # from -20 ka on, 1-year steps
        f.write("0 0.0\n")


def glacial_shape(age):
    """0 at present and in interglacials, towards 1 at glacial maxima (age in years)."""
    a = age / 1000.0
    saw = min(1.0, max(0.0, (a - 12.0) / 9.0)) if a < 21.0 else max(0.0, 1.0 - (a - 21.0) / 100.0)
    wobble = 0.15 * math.sin(2.0 * math.pi * a / 41.0) + 0.1 * math.sin(2.0 * math.pi * a / 23.0)
    return min(1.0, max(0.0, saw + wobble * saw))


def write_histories(co2_path, ch4_path):
    n = int(HISTORY_YEARS / SPACING) + 1
    with open(co2_path, "w") as f:
        f.write("synthetic CO2 history (ppm), 0 ka first\n")
        f.write(f"{n} {SPACING}\n")
        for k in range(n):
            f.write(f"{280.0 - 95.0 * glacial_shape(k * SPACING):.2f}\n")
    with open(ch4_path, "w") as f:
        f.write("synthetic CH4 history (age in years, ppb), 0 ka first\n")
        f.write(f"{n} {SPACING}\n")
        for k in range(n):
            f.write(f"{k * SPACING:.1f} {700.0 - 330.0 * glacial_shape(k * SPACING):.1f}\n")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_inputs.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_topography(os.path.join(out, "topo.dat"))
    write_parameters(os.path.join(out, "parms.txt"))
    write_time_steps(os.path.join(out, "tsteps.txt"))
    write_histories(os.path.join(out, "co2.kvo"), os.path.join(out, "pCH4.dat"))


if __name__ == "__main__":
    main()
