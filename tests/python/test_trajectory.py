"""The re-integrated path of each ship, as NumPy arrays.

Each arc starts at the state its first line writes and ends where the
verification's integration ends, within the tolerances the verifier checks
against the following event's first line; a ship's trajectory is its arcs'
rows in order; an arc whose thrust lines failed is not integrated.
"""

from __future__ import annotations

import numpy as np
import pytest

import vestra
from conftest import fields_of


def state_on(lines, line: int) -> np.ndarray:
    """Epoch, position, velocity and mass written on a 1-based line."""
    return np.array([float(x) for x in fields_of(lines[line - 1])[2:10]])


@pytest.mark.parametrize("name,ship", [("mining", 1), ("fleet", 1), ("fleet", 3)])
def test_each_arc_runs_from_its_first_line_to_the_next_event_within_the_tolerances(name, ship, samples, catalogues):
    lines = samples[name].lines
    report = vestra.verify(samples[name].solution, catalogues[name])
    arcs = report.arcs(ship)
    trajectory = report.trajectory(ship)

    assert report.valid and arcs
    assert trajectory.shape == (sum(len(a.states) for a in arcs), len(vestra.TRAJECTORY_COLUMNS))
    assert np.array_equal(trajectory, np.concatenate([a.states for a in arcs]))
    assert np.all(np.diff(trajectory[:, 0]) >= 0)
    for arc in arcs:
        assert arc.integrated and arc.complete and arc.left_out == 0
        assert np.array_equal(arc.states[0], state_on(lines, arc.start_line))
        end, written = arc.states[-1], state_on(lines, arc.end_line)
        assert end[0] == pytest.approx(written[0], abs=1e-6)
        assert np.linalg.norm(end[1:4] - written[1:4]) <= 1000.0        # km
        assert np.linalg.norm(end[4:7] - written[4:7]) * 1000.0 <= 1.0  # m/s
        assert abs(end[7] - written[7]) <= 0.001                        # kg
    assert arcs[0].start_line == int(report.ships[ship - 1].first_line) + 1
    assert arcs[-1].end_line <= samples[name].solution.read_text().count("\n") + 1


def test_an_arc_whose_thrust_lines_failed_is_not_integrated(samples, catalogues):
    lines = list(samples["mining"].lines)
    k = next(i for i, l in enumerate(lines) if len(fields_of(l)) == 6) + 1
    f = fields_of(lines[k])
    f[3] = "1e200"
    lines[k] = " ".join(f)
    report = vestra.verify("\n".join(lines).encode(), catalogues["mining"])
    assert report.findings[0].code == "Error401"
    arcs = report.arcs()
    holding = [a.start_line <= k + 1 <= a.end_line for a in arcs]
    assert holding.count(True) == 1
    assert [a.integrated for a in arcs] == [not h for h in holding]
    assert arcs[holding.index(True)].states.shape == (1, 8)


@pytest.mark.parametrize("ship", [(1,), ()], ids=["ship 1", "no ship"])
def test_a_report_without_ship_records_has_no_trajectory(ship, catalogues):
    report = vestra.verify(b"not a solution", catalogues["mining"])
    with pytest.raises(ValueError, match="no ship records"):
        report.trajectory(*ship)
    with pytest.raises(ValueError, match="no ship records"):
        report.arcs(*ship)


def test_a_report_on_several_ships_needs_the_ship(samples, catalogues):
    report = vestra.verify(samples["fleet"].solution, catalogues["fleet"])
    with pytest.raises(TypeError, match="holds 3 ships"):
        report.trajectory()
    assert vestra.verify_ship(samples["fleet"].solution, catalogues["fleet"], 2).trajectory().shape[0] > 0


def test_a_ship_of_long_flights_is_thinned_evenly_and_says_so(samples, catalogues):
    # Coasts of 5479 days, forward and back, from the state of the mining
    # sample's launch: those back are out of time order, and not integrated.
    state = " ".join(fields_of(samples["mining"].lines[1])[3:])
    lines = [f"1 0 64328 {state}"] * 2
    for k in range(60):
        lines += [f"1 -3 {69807 if k % 2 == 0 else 64328} {state}"] * 2
    report = vestra.verify("\n".join(lines).encode(), catalogues["mining"])
    arcs = report.arcs()
    trajectory = report.trajectory()

    forward = [a for a in arcs if a.integrated]
    assert len(arcs) == 60 and len(forward) == 30
    assert all(len(a.states) == 1 and a.left_out == 0 for a in arcs if not a.integrated)
    assert len(trajectory) <= 20000 + 2 * len(arcs)
    assert len(trajectory) + sum(a.left_out for a in arcs) > 20000
    assert all(a.left_out > 0 for a in forward)
    for arc in arcs:
        assert np.array_equal(arc.states[0], state_on(lines, arc.start_line))
    for arc in forward:
        assert arc.states[-1][0] == pytest.approx(float(fields_of(lines[arc.end_line - 1])[2]), abs=1e-6)

