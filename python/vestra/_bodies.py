"""The planets' and the asteroids' states, the problem's constants, and astropy's view of a trajectory.

The states come from the very function the launch, flyby and rendezvous
checks compare a line with, so they are the same doubles the checks see.
"""

from __future__ import annotations

import operator
import types
from typing import Any, Mapping, NamedTuple

import numpy

from . import _vestra

#: The planets by the IDs the solution file gives them. Earth's launch ID 0
#: names the same orbit as -3.
PLANETS: Mapping[str, int] = types.MappingProxyType({"venus": -2, "earth": -3, "mars": -4})

_PLANET_IDS = frozenset((0, -2, -3, -4))

#: The problem's constants as the checks use them (docs/problem.md lists them
#: with their units). Element sets are tuples (a [km], e, i, Omega, omega, M0
#: [rad]) at MJD ``element_epoch_mjd``.
CONSTANTS: Mapping[str, Any] = types.MappingProxyType(dict(_vestra._constants()))


def _type_name(value: object) -> str:
    return type(value).__name__


def _integer_id(body: object, what: str) -> int:
    if isinstance(body, bool):
        raise TypeError(f"{what} must be an integer ID, not bool")
    try:
        return operator.index(body)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{what} must be an integer ID or a planet's name, not {_type_name(body)}") from None


def planet_id(body: object) -> int:
    """The solution file's ID of a planet given by its ID (-2, -3, -4, or 0 for Earth) or name."""
    if isinstance(body, str):
        key = body.strip().lower()
        if key in PLANETS:
            return PLANETS[key]
        raise ValueError(f"no planet is named {body!r}: the planets are Venus, Earth and Mars (IDs -2, -3, -4)")
    n = _integer_id(body, "body")
    if n in _PLANET_IDS:
        return n
    if 1 <= n <= CONSTANTS["asteroids"]:
        raise ValueError(f"body {n} is an asteroid: its state comes from a catalogue, Catalogue.state({n}, mjd)")
    raise ValueError(f"no body has ID {n}: the planets are -2 (Venus), -3 and 0 (Earth), -4 (Mars)")


def asteroid_id(body: object) -> int:
    """An asteroid ID, 1 to 60000, as the solution file gives it."""
    n = _integer_id(body, "asteroid_id")
    last = CONSTANTS["asteroids"]
    if not 1 <= n <= last:
        raise ValueError(f"asteroid IDs run from 1 to {last}, not {n}")
    return n


def _epochs(mjd: object) -> Any:
    # Numbers alone: NumPy would read None as NaN and "65000" as a number.
    epochs = numpy.asarray(mjd)
    if epochs.dtype.kind not in "iuf":
        raise TypeError(f"mjd must be a number or an array of numbers (MJD), not {_type_name(mjd)}")
    return epochs


def state(body: object, mjd: object) -> Any:
    """The heliocentric state of a planet at epoch ``mjd`` (MJD), as the checks compute it.

    ``body`` is the planet's ID in the solution file (-2 Venus, -3 or 0 Earth,
    -4 Mars) or its name (``"Venus"``, ``"Earth"``, ``"Mars"``, in any case).
    Returns a NumPy array of x, y, z [km] and vx, vy, vz [km/s]: shape (6,)
    for a scalar epoch, ``shape + (6,)`` for an array of epochs (so (n, 6)
    for n epochs). The doubles are those the launch and flyby checks compare
    a line with. An epoch the ephemeris gives no state for (NaN, or a Kepler
    solution that does not converge) is a row of NaN, as the checks read it.
    """
    return _vestra._planet_states(planet_id(body), _epochs(mjd))


def catalogue_state(handle: Any, body: object, mjd: object) -> Any:
    return _vestra._asteroid_states(handle, asteroid_id(body), _epochs(mjd))


class AstropyTrajectory(NamedTuple):
    """A ship's re-integrated states as astropy objects (see ``Report.trajectory(ship, astropy=True)``)."""

    time: Any  #: astropy.time.Time of the epochs, format "mjd", scale "tdb"
    states: Any  #: astropy.coordinates.CartesianRepresentation [km], with differential "s" [km/s]
    mass: Any  #: astropy Quantity [kg]


def to_astropy(rows: Any) -> AstropyTrajectory:
    """Rows of epoch, x, y, z, vx, vy, vz, mass as astropy objects; raises ImportError without astropy."""
    try:
        import astropy.units as u
        from astropy.coordinates import CartesianDifferential, CartesianRepresentation
        from astropy.time import Time
    except ImportError as e:
        raise ImportError(
            "Report.trajectory(ship, astropy=True) needs astropy (Debian's python3-astropy)"
        ) from e
    # The epochs are days of 86400 s of the problem's uniform time: a
    # dynamical time scale, which astropy calls TDB (see docs/python.md).
    time = Time(rows[:, 0], format="mjd", scale="tdb")
    velocity = CartesianDifferential(rows[:, 4], rows[:, 5], rows[:, 6], unit=u.km / u.s, copy=True)
    states = CartesianRepresentation(rows[:, 1], rows[:, 2], rows[:, 3], unit=u.km, differentials=velocity, copy=True)
    return AstropyTrajectory(time, states, rows[:, 7].copy() * u.kg)


