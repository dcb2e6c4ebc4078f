"""Report.trajectory(ship, astropy=True): the same rows as astropy objects with their units (skipped without astropy)."""

from __future__ import annotations

import numpy as np
import pytest

import vestra

u = pytest.importorskip("astropy.units")


def bits(a):
    return np.ascontiguousarray(a, dtype=np.float64).view(np.uint64)


def test_the_astropy_trajectory_holds_the_rows_bits_with_their_units(samples, catalogues):
    report = vestra.verify(samples["mining"].solution, catalogues["mining"])
    rows = report.trajectory()
    t = report.trajectory(astropy=True)
    time, states, mass = t  # unpacks as a tuple too
    assert (time.format, time.scale) == ("mjd", "tdb")
    assert np.array_equal(bits(time.mjd), bits(rows[:, 0]))
    velocity = states.differentials["s"]
    got = np.column_stack([states.x.to_value(u.km), states.y.to_value(u.km), states.z.to_value(u.km),
                           velocity.d_x.to_value(u.km / u.s), velocity.d_y.to_value(u.km / u.s),
                           velocity.d_z.to_value(u.km / u.s), mass.to_value(u.kg)])
    assert np.array_equal(bits(got), bits(rows[:, 1:]))
    assert states.x.unit == u.km and velocity.d_x.unit == u.km / u.s and mass.unit == u.kg

