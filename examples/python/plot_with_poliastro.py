#!/usr/bin/env python3
"""Plot a ship's path with poliastro's plotter, beside the planets' orbits that vestra computes.

    plot_with_poliastro.py SOLUTION --catalogue FILE [--ship N] [--out ship.png]

The ship is verified in-process; its re-integrated states (vestra's own, from
``Report.trajectory(ship, astropy=True)``) are drawn as a trajectory on
poliastro's static plotter, with its osculating orbit at the first state and
the orbits of Venus, Earth and Mars from ``vestra.state`` at that epoch. The
Sun is given the problem's own gravitational parameter, so that poliastro's
two-body motion is the problem's: the script prints how far poliastro's
propagation of Earth's orbit from the element epoch to the ship's first epoch
lands from ``vestra.state("earth", ...)``. Needs astropy, poliastro and
matplotlib (Debian's python3-astropy, python3-poliastro, python3-matplotlib).
Ends with status 0 when the solution is valid, 1 otherwise.
"""

from __future__ import annotations

import argparse
import sys

import numpy as np

import vestra


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("solution")
    ap.add_argument("--catalogue", required=True, help="the asteroid catalogue")
    ap.add_argument("--ship", type=int, default=1, help="the ship to plot (default 1)")
    ap.add_argument("--out", default="ship.png", help="where to draw the plot")
    args = ap.parse_args()

    try:
        import matplotlib

        matplotlib.use("Agg")
        import astropy.units as u
        from astropy.time import Time
        from poliastro.bodies import Body
        from poliastro.frames import Planes
        from poliastro.plotting.static import StaticOrbitPlotter
        from poliastro.twobody import Orbit
    except ImportError as e:
        print(f"this example needs astropy, poliastro and matplotlib: {e}", file=sys.stderr)
        return 2

    report = vestra.verify(args.solution, vestra.Catalogue.load(args.catalogue))
    print(f"{args.solution}: {'valid' if report.valid else report.verdict.code}")
    path = report.trajectory(args.ship, astropy=True)
    if len(path.time) == 0:
        print(f"ship {args.ship} has no re-integrated states to plot", file=sys.stderr)
        return 1

    # The problem's Sun: its gravitational parameter, not poliastro's.
    sun = Body(None, vestra.CONSTANTS["mu_sun"] * u.km**3 / u.s**2, "Sun")
    # The solution's states and the planets' elements share one frame, close to
    # the ecliptic: poliastro is told so for its labels alone.
    plane = Planes.EARTH_ECLIPTIC

    def orbit(rv, epoch):
        return Orbit.from_vectors(sun, rv[:3] * u.km, rv[3:] * u.km / u.s, epoch=epoch, plane=plane)

    first = path.time[0]
    plotter = StaticOrbitPlotter(plane=plane)
    for name in ("Venus", "Earth", "Mars"):
        plotter.plot(orbit(vestra.state(name, first.mjd), first), label=f"{name} (vestra.state)")
    states = path.states
    rv0 = np.array([states.x[0].to_value(u.km), states.y[0].to_value(u.km), states.z[0].to_value(u.km),
                    *(c[0].to_value(u.km / u.s) for c in (states.differentials["s"].d_x,
                                                          states.differentials["s"].d_y,
                                                          states.differentials["s"].d_z))])
    plotter.plot(orbit(rv0, first), label=f"ship {args.ship} at its first state: osculating orbit (poliastro)")
    plotter.plot_trajectory(states.without_differentials(), label=f"ship {args.ship}: vestra's states",
                            color="black")

    # poliastro's Kepler propagation of Earth against vestra's ephemeris.
    start = Time(vestra.CONSTANTS["element_epoch_mjd"], format="mjd", scale="tdb")
    earth = orbit(vestra.state("earth", start.mjd), start).propagate(first - start)
    gap = np.linalg.norm(earth.r.to_value(u.km) - vestra.state("earth", first.mjd)[:3])
    print(f"Earth at MJD {first.mjd:.6f}: poliastro's propagation is {gap:.3g} km from vestra.state")

    figure = plotter._ax.figure
    figure.set_size_inches(9, 8)
    figure.savefig(args.out, dpi=90, bbox_inches="tight")
    print(f"ship {args.ship}: {len(path.time)} states plotted in {args.out}")
    return 0 if report.valid else 1


if __name__ == "__main__":
    sys.exit(main())
