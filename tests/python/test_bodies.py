"""vestra.state and Catalogue.state give the very doubles the checks compare event lines with.

The oracle is vestra-body-states, a small program of the checks' own code
path (checks::body_state on the table the checks are handed), run on the
same epochs; the comparisons are of the bits.
"""

from __future__ import annotations

import math
import os
import subprocess

import numpy as np
import pytest

import vestra
from conftest import BINARY_DIR

BODY_STATES = os.environ.get("VESTRA_BODY_STATES", str(BINARY_DIR / "tests" / "python" / "vestra-body-states"))

START = vestra.CONSTANTS["start_mjd"]
END = vestra.CONSTANTS["end_mjd"]


def checks_states(pairs, catalogue=None):
    """The checks' states of (id, mjd) pairs, from the oracle, as an (n, 6) array."""
    text = "".join(f"{i} {float(t)!r}\n" for i, t in pairs)
    args = [BODY_STATES] + ([str(catalogue)] if catalogue is not None else [])
    out = subprocess.run(args, input=text, capture_output=True, text=True, check=True, timeout=60).stdout
    rows = [[float.fromhex(x) for x in line.split()] for line in out.splitlines()]
    assert len(rows) == len(pairs)
    return np.array(rows, dtype=float).reshape(len(pairs), 6)


def bits(a):
    return np.ascontiguousarray(a, dtype=np.float64).view(np.uint64)


def random_epochs(seed, n=100):
    # The mission window and a year on either side of it.
    return np.random.default_rng(seed).uniform(START - 365.25, END + 365.25, n)


@pytest.mark.parametrize("body, name", [(-2, "Venus"), (-3, "Earth"), (0, "earth"), (-4, "MARS")])
def test_a_planets_states_are_the_checks_own_bits_at_100_random_epochs(body, name):
    epochs = random_epochs(seed=20270102 + body)
    expected = checks_states([(body, t) for t in epochs])
    assert np.array_equal(bits(vestra.state(body, epochs)), bits(expected))
    assert np.array_equal(bits(vestra.state(name, epochs)), bits(expected))
    one_at_a_time = np.array([vestra.state(body, t) for t in epochs])
    assert np.array_equal(bits(one_at_a_time), bits(expected))


def test_the_states_of_earths_two_ids_are_one_orbit_and_the_planets_differ():
    epochs = random_epochs(seed=7, n=5)
    assert np.array_equal(bits(vestra.state(0, epochs)), bits(vestra.state(-3, epochs)))
    assert not np.array_equal(vestra.state("venus", epochs), vestra.state("mars", epochs))


def test_an_asteroids_states_are_the_checks_own_bits_for_100_random_asteroids(samples, catalogues):
    rng = np.random.default_rng(60000)
    ids = rng.integers(1, 60001, 100)
    epochs = rng.uniform(START - 365.25, END + 365.25, 100)
    expected = checks_states(list(zip(ids, epochs)), samples["mining"].catalogue)
    catalogue = catalogues["mining"]
    got = np.array([catalogue.state(int(i), t) for i, t in zip(ids, epochs)])
    assert np.array_equal(bits(got), bits(expected))
    # Vectorised over the epochs of one asteroid.
    first = int(ids[0])
    expected_first = checks_states([(first, t) for t in epochs], samples["mining"].catalogue)
    assert np.array_equal(bits(catalogue.state(np.int64(first), epochs)), bits(expected_first))


@pytest.mark.parametrize("mjd, shape", [
    (64328.0, (6,)),
    (np.float32(64328.5), (6,)),
    (64328, (6,)),
    ([64328.0, 65000.0, 66000.0], (3, 6)),
    (np.zeros((2, 3)) + 65000.0, (2, 3, 6)),
    ([], (0, 6)),
])
def test_a_scalar_epoch_gives_one_state_and_an_array_one_per_epoch(mjd, shape, catalogues):
    assert vestra.state("earth", mjd).shape == shape
    assert catalogues["mining"].state(17, mjd).shape == shape


def test_an_epoch_the_ephemeris_has_no_state_for_is_a_row_of_nan_as_the_checks_read_it():
    epochs = [float("nan"), 65000.0, float("inf")]
    got = vestra.state("venus", epochs)
    assert np.array_equal(bits(got), bits(checks_states([(-2, t) for t in epochs])))
    assert np.isnan(got[0]).all() and np.isfinite(got[1]).all()


@pytest.mark.parametrize("body, error, words", [
    ("Pluto", ValueError, "no planet is named 'Pluto'"),
    ("", ValueError, "no planet is named"),
    (1, ValueError, "Catalogue.state(1, mjd)"),
    (60000, ValueError, "is an asteroid"),
    (-1, ValueError, "no body has ID -1"),
    (-5, ValueError, "no body has ID -5"),
    (60001, ValueError, "no body has ID 60001"),
    (2**80, ValueError, "no body has ID"),
    (True, TypeError, "not bool"),
    (-3.0, TypeError, "not float"),
    (None, TypeError, "not NoneType"),
])
def test_a_body_that_is_no_planet_is_refused_with_the_reason(body, error, words):
    with pytest.raises(error) as e:
        vestra.state(body, 65000.0)
    assert words in str(e.value)


@pytest.mark.parametrize("asteroid, error, words", [
    (0, ValueError, "from 1 to 60000, not 0"),
    (60001, ValueError, "not 60001"),
    (-3, ValueError, "not -3"),
    ("Earth", TypeError, "not str"),
    (1.0, TypeError, "not float"),
])
def test_an_id_that_is_no_asteroid_is_refused_by_the_catalogue(asteroid, error, words, catalogues):
    with pytest.raises(error) as e:
        catalogues["mining"].state(asteroid, 65000.0)
    assert words in str(e.value)


@pytest.mark.parametrize("mjd", ["65000", b"65000", None, [[1.0], [1.0, 2.0]]])
def test_epochs_that_are_no_numbers_are_refused(mjd):
    with pytest.raises((TypeError, ValueError)):
        vestra.state("earth", mjd)


def test_the_planet_names_are_the_ids_of_the_solution_file():
    assert dict(vestra.PLANETS) == {"venus": -2, "earth": -3, "mars": -4}


def error_norm(a, b):
    # The checks' order: squares summed x, then y, then z.
    d = [float(x) - float(y) for x, y in zip(a, b)]
    return math.sqrt((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2])


@pytest.mark.parametrize("name", ["mining", "fleet"])
def test_the_states_give_the_very_errors_the_checks_measure_against_each_body(name, samples, catalogues):
    report = vestra.verify(samples[name].solution, catalogues[name])
    lines = samples[name].lines
    compared = set()
    for check in report.checks:
        if "error against the" not in check.quantity:
            continue
        (line,) = check.lines
        fields = lines[line - 1].split()
        body, mjd = int(fields[1]), float(fields[2])
        rv = catalogues[name].state(body, mjd) if body > 0 else vestra.state(body, mjd)
        written = [float(x) for x in fields[3:9]]
        measured = error_norm(written[:3], rv[:3]) if "position" in check.quantity else error_norm(written[3:], rv[3:])
        assert measured == check.measured, (check.code, line)
        compared.add("asteroid" if body > 0 else "planet")
    assert compared == {"asteroid", "planet"}
