#!/usr/bin/env python3
"""Writes the input files of the example run into a folder.

Every value here is synthetic: an idealised continent with a marine margin,
a plausible parameter set and smooth greenhouse-gas curves with roughly
glacial-cycle shapes. They exercise the model's inputs; they are not
observations.

  make_inputs.py OUTDIR [NI NJ]

writes, in OUTDIR (NI NJ: the same continent on a larger grid, up to
160 x 160 cells; the run script's domain bounds must then be changed):
  topo.dat    bed topography of the 150 x 100 grid of 2-degree (20 km)
              cells (gridded field file: 152 x 102 points with the halo ring)
  till.dat    one-digit bed mask: 1 hard bed, 2 till, 0 open ocean (held
              ice-free by the mass balance)
  parms.txt   parameter file, one set of 18 values
  tsteps.txt  time-step change file
  co2.kvo     CO2 history, 100-year spacing, 0 ka first
  pCH4.dat    CH4 history, 100-year spacing, 0 ka first

The continent fills the west of the domain; its coast runs north-south near
column 128 and the ocean deepens eastward. A trough 300 to 600 m below sea
level crosses the coast between rows 73 and 88 (row 1 is the northern row)
from column 92 eastward: the marine ice stream that drains the interior
through the flux gate of the surge diagnostics (column 120, rows 73-88).
"""

import math
import os
import sys

NI, NJ = 150, 100     # active cells of the domain
DPHID = DTHED = 2.0   # cell spacing, degrees (10 km per degree: 20 km cells)
XLONMI, YLATMI = 0.0, 0.0
XLONMA, YLATMA = NI * DPHID, NJ * DTHED   # 300 x 200 degrees = 3000 x 2000 km
COAST = 128.0         # column of the coast
OPEN_OCEAN = 143      # columns from here eastward are open ocean
TROUGH_ROWS = (73, 88)
TROUGH_START = 92.0   # column where the trough begins
HISTORY_YEARS = 130000.0
SPACING = 100.0


def trough_weight(i, j):
    """1 inside the trough, falling to 0 over two cells beyond its sides."""
    lo, hi = TROUGH_ROWS
    d = max(lo - j, 0, j - hi)
    across = max(0.0, 1.0 - d / 3.0)
    along = min(1.0, max(0.0, (i - TROUGH_START) / 6.0))
    return across * along


def bed_depth(i, j):
    """Bed depth in metres, positive below sea level, at halo cell (i, j)."""
    # Land rises westward from the coast to about 700 m, with gentle hills.
    x = COAST - i   # cells inland of the coast (negative offshore)
    if x >= 0:
        elevation = 700.0 * (1.0 - math.exp(-x / 35.0))
        elevation += 120.0 * math.sin(i / 9.0) * math.cos(j / 11.0)
    else:
        # Continental shelf 250 m deep near the coast, 1500 m at the east edge.
        elevation = -250.0 + 1250.0 * max(-1.0, x / 24.0)
    # The trough: 300 m below sea level where it starts, 600 m at the coast.
    w = trough_weight(i, j)
    if w > 0.0:
        depth = 300.0 + 300.0 * min(1.0, max(0.0, (i - TROUGH_START) / (COAST - TROUGH_START)))
        elevation = (1.0 - w) * elevation + w * min(elevation, -depth)
    return -elevation


def write_topography(path):
    with open(path, "w") as f:
        f.write("synthetic bed topography of the example continent (m, + below sea level)\n")
        f.write("3 0 0.0\n")   # field code 3 (bed depth), format code, no scaling
        f.write(f"{NI + 2} {NJ + 2} {XLONMI} {XLONMA} {YLATMI} {YLATMA} {DPHID} {DTHED}\n")
        f.write("made by examples/make_inputs.py\n")
        f.write("time (years):        0.0\n")   # read as 15X,F14.1
        # Rows from the southernmost (j = nj + 1) to the northernmost (j = 0),
        # each holding columns i = 0 .. ni + 1.
        for j in range(NJ + 1, -1, -1):
            f.write(" ".join(f"{bed_depth(i, j):.2f}" for i in range(NI + 2)) + "\n")
        f.write("111\n")   # end check value of a topography file


def mask_digit(i, j):
    if i >= OPEN_OCEAN:
        return 0                     # open ocean
    if trough_weight(i, j) > 0.0 or i > COAST - 6:
        return 2                     # till in the trough and on the coastal lowland and shelf
    return 1                         # hard bed


def write_mask(path):
    with open(path, "w") as f:
        f.write("synthetic one-digit bed mask of the example continent\n")
        f.write("1 hard bed, 2 till, 0 open ocean\n")
        f.write("rows from the northern row, one digit per column\n")
        f.write(f"{NI} {NJ}\n")
        f.write("made by examples/make_inputs.py\n")
        f.write("--\n")
        for j in range(1, NJ + 1):
            f.write("".join(str(mask_digit(i, j)) for i in range(1, NI + 1)) + "\n")
        f.write("888\n")


def write_parameters(path):
    # rmu, fslid, lapse (-0.01 K/m units), melt, hpre, precref, rtnorth (-10 C
    # units), rtgrad, powb/10, rcfrict, ramp width, min weight, crhnosb, dykm,
    # exponent/10, hwbcrit, drain rate, neff factor exponents. The reported-only
    # crhnosb is kept below 10 so that the F7.5 parameter echo can show it.
    # A reference temperature of -8 C and 1 m/yr of snowfall at the melting
    # point give about 0.4 m/yr on the coast at the start of the cycle: within
    # a few thousand years the ice covers the land, reaches the sea and
    # spreads as a shelf, with a stream in the trough.
    values = [1.0, 0.5, 0.65, 0.8, 0.7, 1.0, 0.8, 0.5, 0.3, 1.0, 0.5, 0.2, 2.5, 0.9, 0.3, -0.5, 0.0, 0.0]
    with open(path, "w") as f:
        f.write(" ".join(f"{v}" for v in values) + "\n")


def write_time_steps(path):
    # (change time in hundreds of years, new ice time step in years); a step
    # below 0.0001 ends the table.
    with open(path, "w") as f:
        f.write("-1100 1.0\n")    # from -110 ka on, 1-year steps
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
    global NI, NJ, XLONMA, YLATMA
    args = sys.argv[1:]
    if len(args) == 3:
        # A larger variant of the same continent (the benchmark's 160 x 160);
        # the run script's domain bounds (record D13) must match it.
        NI, NJ = int(args[1]), int(args[2])
        if not (144 <= NI <= 160 and 88 <= NJ <= 160):
            sys.exit("make_inputs.py: the grid must be 144..160 x 88..160 cells")
        XLONMA, YLATMA = NI * DPHID, NJ * DTHED
        args = args[:1]
    if len(args) != 1:
        sys.exit("usage: make_inputs.py OUTDIR [NI NJ]")
    out = args[0]
    os.makedirs(out, exist_ok=True)
    write_topography(os.path.join(out, "topo.dat"))
    write_mask(os.path.join(out, "till.dat"))
    write_parameters(os.path.join(out, "parms.txt"))
    write_time_steps(os.path.join(out, "tsteps.txt"))
    write_histories(os.path.join(out, "co2.kvo"), os.path.join(out, "pCH4.dat"))


if __name__ == "__main__":
    main()
