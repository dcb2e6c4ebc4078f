"""Verify solution files of the asteroid-mining mission design problem in-process.

The checks are vestra-verify's own; the results are those of ``vestra-report
--json``, as Python objects::

    import vestra

    catalogue = vestra.Catalogue.load("VESTRA_Asteroids_Data.txt")  # once
    report = vestra.verify("Result.txt", catalogue)                  # as often as needed
    print(report.valid, report.verdict.message)
    for finding in report.findings:
        print(finding.code, finding.lines, finding.measured, finding.limit)

Load the catalogue once per process (or per worker) and verify any number of
solutions against it, from any number of threads at once: a verification
releases the interpreter lock. Nothing is kept between calls.

A file that cannot be read, a catalogue that is not one, an argument of the
wrong type or value raise an exception; a solution that breaks a rule of the
problem is a :class:`Report` whose ``valid`` is False, never an exception.
"""

from __future__ import annotations

import concurrent.futures
import dataclasses
import errno
import html
import json
import math
import operator
import os
import sys
from typing import Any, BinaryIO, Callable, List, Literal, Optional, Sequence, TextIO, Tuple, TypeVar, Union

from . import _bodies, _vestra
from ._bodies import CONSTANTS, PLANETS, AstropyTrajectory, state

__all__ = [
    "Arc",
    "AsteroidMining",
    "Catalogue",
    "CatalogueError",
    "Collection",
    "Days",
    "Deployment",
    "Epochs",
    "Event",
    "Finding",
    "Fleet",
    "Found",
    "Hint",
    "Outcome",
    "Report",
    "SCHEMA_VERSION",
    "ScoreEntry",
    "Score",
    "ShipSummary",
    "Skipped",
    "Solution",
    "StatePair",
    "TRAJECTORY_COLUMNS",
    "Verdict",
    "verify",
    "verify_files",
    "verify_ship",
]

__version__: str = _vestra.__version__

#: The version of the JSON document ``Report.to_dict()`` returns (docs/report.schema.json).
SCHEMA_VERSION: str = _vestra.schema_version

#: The columns of ``Report.trajectory()`` and ``Arc.states``.
TRAJECTORY_COLUMNS: Tuple[str, ...] = ("epoch_mjd", "x_km", "y_km", "z_km", "vx_km_s", "vy_km_s", "vz_km_s", "mass_kg")

#: The file a folder stands for, as vestra-report reads it.
SOLUTION_FILE_NAME = "Result.txt"

Mode = Literal["all", "first"]
PathLike = Union[str, "os.PathLike[str]"]
SolutionLike = Union["Solution", PathLike, bytes]
CatalogueLike = Union["Catalogue", PathLike]


# ---------------------------------------------------------------- exceptions


class CatalogueError(ValueError):
    """The catalogue file was read but is not a catalogue: a record is missing or malformed.

    ``path`` is the file, ``record`` the 1-based number of the first record
    that is short or malformed (the header line is not counted), ``code`` the
    verifier's message code (``"ErrorA00"``).
    """

    def __init__(self, message: str, path: str, record: int, code: str = "ErrorA00") -> None:
        super().__init__(message)
        self.path = path
        self.record = record
        self.code = code

    def __reduce__(self) -> Any:
        # Whole, across processes (a catalogue loaded on a Dask worker).
        return (CatalogueError, (str(self), self.path, self.record, self.code))


# ---------------------------------------------------------------- argument checks


def _type_name(value: object) -> str:
    return "None" if value is None else type(value).__name__


def _fspath(value: object, what: str) -> str:
    if isinstance(value, (str, os.PathLike)):
        path = os.fspath(value)
        return os.fsdecode(path)
    raise TypeError(f"{what} must be a path (str or os.PathLike), not {_type_name(value)}")


def _text_not_path(name: str, what: str, instead: str) -> None:
    """Raises ValueError when a str given for a path is a file's text: it holds a line break."""
    if ("\n" in name or "\r" in name) and not os.path.lexists(name):
        raise ValueError(f"{what} given as a str is the text of a file, not a path (it holds a line break): {instead}")


_T = TypeVar("_T")


def _read_path(name: str, what: str, instead: str, read: Callable[[str], _T]) -> _T:
    """read(name), where a name too long to be a path is a file's text given as one."""
    _text_not_path(name, what, instead)
    try:
        return read(name)
    except OSError as e:
        if e.errno != errno.ENAMETOOLONG:
            raise
        raise ValueError(
            f"{what} given as a str is the text of a file, not a path (it is too long to be one, "
            f"{len(name)} characters): {instead}"
        ) from None


_SOLUTION_TEXT = "give vestra.Solution.from_text(text) instead"
_CATALOGUE_TEXT = "give the path of the catalogue file"


def _check_mode(mode: object) -> str:
    if not isinstance(mode, str):
        raise TypeError(f"mode must be 'all' or 'first' (a str), not {_type_name(mode)}")
    if mode not in ("all", "first"):
        raise ValueError(f"mode must be 'all' or 'first', not {mode!r}")
    return mode


def _integer(value: object, what: str, meaning: str = "") -> int:
    """value as an int (anything with __index__ but bool); what and meaning name it in the error."""
    if isinstance(value, bool):
        raise TypeError(f"{what} must be an int{meaning}, not bool")
    try:
        return operator.index(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{what} must be an int{meaning}, not {_type_name(value)}") from None


def _check_ship(ship: object) -> int:
    n = _integer(ship, "ship", " (a ship ID)")
    if n < 1:
        raise ValueError(f"ship IDs start at 1, not {n}")
    if n > 2**31 - 1:
        raise ValueError(f"ship ID {n} is out of range")
    return n


def _check_threads(threads: object) -> int:
    n = _integer(threads, "threads")
    if n < 0:
        raise ValueError(f"threads must be 0 (one per processor) or more, not {n}")
    return min(n, 1024)


def _immutable(self: object, name: str, value: object) -> None:
    raise AttributeError(f"{type(self).__name__} objects are immutable")


# ---------------------------------------------------------------- the catalogue


class Catalogue:
    """The asteroid catalogue, loaded once and kept in memory.

    Load it with :meth:`Catalogue.load`, then hand it to any number of
    verifications, on any number of threads at once. The object keeps the
    rows it read: a change to the file afterwards, or its removal, changes
    nothing here (load it again to see the new file). It cannot be pickled:
    each process (or Dask worker) loads its own, see :mod:`vestra.distributed`.
    """

    __slots__ = ("_handle",)

    def __init__(self, *args: object, **kwargs: object) -> None:
        raise TypeError("use vestra.Catalogue.load(path) to load a catalogue")

    @classmethod
    def load(cls, path: PathLike) -> "Catalogue":
        """Loads the catalogue file at ``path``.

        Raises :class:`FileNotFoundError`, :class:`PermissionError`,
        :class:`IsADirectoryError` (or another :class:`OSError`) when the file
        cannot be read, :class:`CatalogueError` when a record is missing or
        malformed, :class:`TypeError` when ``path`` is not a path.
        """
        name = _fspath(path, "the catalogue")
        # Why it cannot be read: missing, a folder, not a regular file, ...
        _read_path(name, "the catalogue", _CATALOGUE_TEXT, _vestra._check_input)
        handle = _vestra._load_catalogue(name)
        if not handle.loaded:
            if handle.error_missing:
                raise FileNotFoundError(2, "the catalogue file cannot be opened", name)
            raise CatalogueError(
                f"{name} is not a whole catalogue: record {handle.error_record} is missing or malformed "
                f"(a catalogue is a header line, then 60000 records of 8 numbers) [{handle.error_code}]",
                path=name,
                record=handle.error_record,
                code=handle.error_code,
            )
        self = object.__new__(cls)
        object.__setattr__(self, "_handle", handle)
        return self

    __setattr__ = _immutable

    @property
    def path(self) -> str:
        """The file it was loaded from."""
        return self._handle.path

    @property
    def asteroids(self) -> int:
        """The number of asteroid records (60000)."""
        return self._handle.asteroids

    @property
    def sample(self) -> bool:
        """True when it looks like the synthetic catalogue vestra-sample writes."""
        return self._handle.sample

    def state(self, asteroid_id: int, mjd: Any) -> Any:
        """The heliocentric state of an asteroid at epoch ``mjd`` (MJD), as the checks compute it.

        ``asteroid_id`` is the ID the solution file gives it (1 to 60000).
        Returns a NumPy array of x, y, z [km] and vx, vy, vz [km/s], shaped as
        for :func:`vestra.state`: (6,) for a scalar epoch, (n, 6) for n
        epochs; the doubles are those the rendezvous checks compare a line
        with, from this catalogue's elements.
        """
        return _bodies.catalogue_state(self._handle, asteroid_id, mjd)

    def __reduce__(self) -> Any:
        raise TypeError(
            "a vestra.Catalogue is not pickled: load it in the process that uses it "
            "(vestra.distributed loads it once on each Dask worker)"
        )

    def __copy__(self) -> "Catalogue":
        return self  # it never changes

    def __deepcopy__(self, memo: dict) -> "Catalogue":
        return self

    def __repr__(self) -> str:
        return f"<vestra.Catalogue {self.path!r}: {self.asteroids} asteroids{', sample' if self.sample else ''}>"


def _check_catalogue(catalogue: object) -> None:
    if isinstance(catalogue, (Catalogue, str, os.PathLike)):
        return
    raise TypeError(
        "catalogue must be a vestra.Catalogue (load it once with vestra.Catalogue.load(path)) "
        f"or the path of a catalogue file, not {_type_name(catalogue)}"
    )


def _as_catalogue(catalogue: object) -> Catalogue:
    _check_catalogue(catalogue)
    return catalogue if isinstance(catalogue, Catalogue) else Catalogue.load(catalogue)  # type: ignore[arg-type]


# ---------------------------------------------------------------- the solution


class Solution:
    """The bytes of one solution file and its name, read once.

    Make one with :meth:`Solution.load` (a path, a folder standing for its
    ``Result.txt``, or an open file) or :meth:`Solution.from_text`. The
    verification reads the bytes kept here, never the file again. Solutions
    pickle (their bytes and name), so they travel to Dask workers.
    """

    __slots__ = ("_data", "_name", "_ships")

    def __init__(self, *args: object, **kwargs: object) -> None:
        raise TypeError("use vestra.Solution.load(path) or vestra.Solution.from_text(text)")

    @classmethod
    def _make(cls, data: bytes, name: str) -> "Solution":
        self = object.__new__(cls)
        object.__setattr__(self, "_data", data)
        object.__setattr__(self, "_name", name)
        object.__setattr__(self, "_ships", None)
        return self

    @classmethod
    def load(cls, source: Union[PathLike, BinaryIO, TextIO]) -> "Solution":
        """Reads a solution file.

        ``source`` is a path, a folder (its ``Result.txt``, as vestra-report
        reads a folder) or a file object open for reading, best in binary mode
        (a text-mode file gives its text as read, line ends translated; its
        ``name`` names the solution). Only a regular file is read, once, and
        at most 1 GiB of it; a folder's ``Result.txt`` must lie inside the
        folder once links are followed. Raises :class:`OSError`
        (:class:`FileNotFoundError`, :class:`PermissionError`,
        :class:`IsADirectoryError`, ...) when the file cannot be read, is not
        a regular file (a FIFO, a device), is too large or leads out of its folder,
        :class:`ValueError` for a closed file and for a str that is the text
        of a file rather than a path (it holds a line break, or is too long to
        be a path: :meth:`from_text` takes the text), :class:`TypeError` for
        anything else. An empty or malformed file is read: its verification says what
        is wrong with it.
        """
        if hasattr(source, "read") and not isinstance(source, (str, bytes, os.PathLike)):
            name = getattr(source, "name", None)
            name = os.fsdecode(name) if isinstance(name, (str, bytes)) else "<stream>"
            if getattr(source, "closed", False):
                raise ValueError(f"cannot read the solution from {name}: the file is closed")
            data = source.read()  # type: ignore[union-attr]
            if isinstance(data, str):
                data = data.encode("utf-8", "surrogateescape")
            if not isinstance(data, (bytes, bytearray, memoryview)):
                raise TypeError(f"reading {name} gave {_type_name(data)}, not bytes or str")
            return cls._make(bytes(data), name)
        if isinstance(source, (bytes, bytearray, memoryview)):
            raise TypeError("Solution.load takes a path or an open file; give the text of a file to Solution.from_text")
        name = _fspath(source, "the solution")
        _text_not_path(name, "the solution", _SOLUTION_TEXT)
        folder = ""
        if os.path.isdir(name):
            folder, name = name, os.path.join(name, SOLUTION_FILE_NAME)
        data = _read_path(name, "the solution", _SOLUTION_TEXT, lambda n: _vestra._read_solution(n, folder))
        return cls._make(data, name)

    @classmethod
    def from_text(cls, text: Union[str, bytes], name: str = "<text>") -> "Solution":
        """A solution from the text of a file (str, written as UTF-8, or bytes), named ``name`` in reports."""
        if isinstance(text, str):
            data = text.encode("utf-8", "surrogateescape")
        elif isinstance(text, (bytes, bytearray, memoryview)):
            data = bytes(text)
        else:
            raise TypeError(f"text must be str or bytes, not {_type_name(text)}")
        if not isinstance(name, str):
            raise TypeError(f"name must be a str, not {_type_name(name)}")
        return cls._make(data, name)

    __setattr__ = _immutable

    @property
    def name(self) -> str:
        """The name reports give the solution: the path as given, or the name given to from_text."""
        return self._name

    @property
    def data(self) -> bytes:
        """The file's bytes."""
        return self._data

    @property
    def text(self) -> str:
        """The file's text (bytes that are not UTF-8 shown as U+FFFD)."""
        return self._data.decode("utf-8", "replace")

    def _ship_lines(self) -> Tuple[Tuple[int, int, int, int], ...]:
        # Per ship: its 1-based first and last line and the bytes they take,
        # found once (the reader reads the whole file for them).
        if self._ships is None:
            object.__setattr__(self, "_ships", tuple(_vestra._ship_lines(self._data)))
        return self._ships  # type: ignore[return-value]

    @property
    def ships(self) -> int:
        """The number of ships, as the reader counts them (a line with the next ship ID starts a ship)."""
        return len(self._ship_lines())

    def ship_lines(self, ship: int) -> Tuple[int, int]:
        """The 1-based first and last line of the ship, as the reader counts them."""
        n = _check_ship(ship)
        lines = self._ship_lines()
        if n > len(lines):
            raise ValueError(f"the solution has no ship {n}: the reader finds {len(lines)} in {self._name}")
        first, last = lines[n - 1][:2]
        return (first, last)

    def __reduce__(self) -> Any:
        return (Solution._make, (self._data, self._name))

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Solution):
            return NotImplemented
        return self._data == other._data and self._name == other._name

    def __hash__(self) -> int:
        return hash((self._data, self._name))

    def __repr__(self) -> str:
        return f"<vestra.Solution {self._name!r}: {len(self._data)} bytes>"


def _as_solution(solution: object) -> Solution:
    if isinstance(solution, Solution):
        return solution
    if isinstance(solution, (bytes, bytearray, memoryview)):
        return Solution.from_text(bytes(solution))
    if isinstance(solution, (str, os.PathLike)) or hasattr(solution, "read"):
        return Solution.load(solution)  # type: ignore[arg-type]
    raise TypeError(
        "solution must be a vestra.Solution, a path (str or os.PathLike), an open file "
        f"or the bytes of a file, not {_type_name(solution)}"
    )


# ---------------------------------------------------------------- the report's parts

_NON_FINITE = {"nan": math.nan, "inf": math.inf, "-inf": -math.inf}


def _real(value: Any) -> Optional[float]:
    """A JSON real: a number, or the strings nan, inf and -inf; None stays None."""
    if value is None:
        return None
    if isinstance(value, str):
        return _NON_FINITE[value]
    return float(value)


_frozen = dataclasses.dataclass(frozen=True, slots=True)


@_frozen
class Event:
    """The event or arc a check belongs to.

    ``kind`` is one of file, line, launch, flyby, unloading, rendezvous, arc,
    ship, fleet, catalogue; ``body`` the event ID of the body met (0 launch,
    -2 Venus, -3 Earth, -4 Mars, 1 to 60000 an asteroid) or None.
    """

    kind: str
    ship: Optional[int]
    body: Optional[int]
    first_line: Optional[int]
    last_line: Optional[int]

    @classmethod
    def _from(cls, d: dict) -> "Event":
        return cls(d["kind"], d["ship"], d["body"], d["first_line"], d["last_line"])


@_frozen
class Found:
    """What a line held where the check measures no quantity, and what would have passed.

    ``of`` is ``"fields"`` (``expected``: the field counts a line may have),
    ``"bytes"`` (``expected``: the fewest bytes a line may have) or
    ``"ship_id"`` (``expected``: the ship IDs the line may have there).
    """

    of: str
    value: int
    expected: Tuple[int, ...]

    @classmethod
    def _from(cls, d: Optional[dict]) -> Optional["Found"]:
        return None if d is None else cls(d["of"], d["value"], tuple(d["expected"]))


@_frozen
class Epochs:
    """The epochs an event's time order compares (MJD): the event's and the previous event's."""

    epoch_mjd: float
    previous_epoch_mjd: float

    @classmethod
    def _from(cls, d: Optional[dict]) -> Optional["Epochs"]:
        return None if d is None else cls(_real(d["epoch_mjd"]), _real(d["previous_epoch_mjd"]))


@_frozen
class Days:
    """A measurement in TU again in days: the value and the limit."""

    measured: float
    limit: float

    @classmethod
    def _from(cls, d: Optional[dict]) -> Optional["Days"]:
        return None if d is None else cls(_real(d["measured"]), _real(d["limit"]))


@_frozen
class StatePair:
    """The state integrated from the previous event and the one written, in the check's unit."""

    integrated: Tuple[float, ...]
    written: Tuple[float, ...]

    @classmethod
    def _from(cls, d: Optional[dict]) -> Optional["StatePair"]:
        if d is None:
            return None
        return cls(tuple(_real(x) for x in d["integrated"]), tuple(_real(x) for x in d["written"]))


@_frozen
class Finding:
    """One check: what it measured against its limit, and the verifier's message for it.

    ``measured``, ``limit``, ``margin`` and ``ratio`` are floats (NaN and the
    infinities included) or None where the check measures nothing (a
    structural check) or the ratio is not defined. ``lines`` are the 1-based
    lines of the solution file the check concerns. A failed check's margin is
    never positive, a passed one's never negative.

    ``caused_by`` is the index in ``Report.findings`` of the earlier finding
    this one follows from (mode "all"), or None for an independent finding.
    ``found``, ``epochs``, ``days`` and ``state`` hold the values beside the
    measurement where the finding has them, else None.
    """

    code: str
    passed: bool
    ship: Optional[int]
    lines: Tuple[int, ...]
    event: Event
    message: str
    quantity: str
    measured: Optional[float]
    limit: Optional[float]
    unit: Optional[str]
    bound: Optional[str]
    margin: Optional[float]
    ratio: Optional[float]
    caused_by: Optional[int] = None
    found: Optional[Found] = None
    epochs: Optional[Epochs] = None
    days: Optional[Days] = None
    state: Optional[StatePair] = None

    @classmethod
    def _from(cls, d: dict) -> "Finding":
        return cls(
            d["code"],
            d["passed"],
            d["ship"],
            tuple(d["lines"]),
            Event._from(d["event"]),
            d["message"],
            d["quantity"],
            _real(d["measured"]),
            _real(d["limit"]),
            d["unit"],
            d["bound"],
            _real(d["margin"]),
            _real(d["ratio"]),
            d["caused_by"],
            Found._from(d["found"]),
            Epochs._from(d["epochs"]),
            Days._from(d["days"]),
            StatePair._from(d["state"]),
        )

    def __str__(self) -> str:
        return self.message


@_frozen
class Verdict:
    """What vestra-verify says: its message code and line (None when valid), its output, its exit status."""

    code: Optional[str]
    line: Optional[int]
    message: str
    exit_status: int

    @classmethod
    def _from(cls, d: dict) -> "Verdict":
        return cls(d["code"], d["line"], d["message"], d["exit_status"])


@_frozen
class Hint:
    """A likely cause of findings among the common traps of the file format, and what to change.

    ``findings`` are indices into ``Report.findings``; ``lines`` the 1-based lines where the trap is.
    """

    id: str
    text: str
    findings: Tuple[int, ...]
    lines: Tuple[int, ...]

    @classmethod
    def _from(cls, d: dict) -> "Hint":
        return cls(d["id"], d["text"], tuple(d["findings"]), tuple(d["lines"]))


@_frozen
class Skipped:
    """Checks that could not run, and why."""

    what: str
    why: str


@_frozen
class ScoreEntry:
    """One line of the score file: an asteroid and the resource mass counted for it (kg)."""

    asteroid: int
    mass_kg: float


@_frozen
class Score:
    """The score file vestra-verify writes for a valid solution."""

    ships: int
    asteroids: int
    mass_kg: float
    collections: Tuple[ScoreEntry, ...]

    @classmethod
    def _from(cls, d: Optional[dict]) -> Optional["Score"]:
        if d is None:
            return None
        entries = tuple(ScoreEntry(c["asteroid"], _real(c["mass_kg"])) for c in d["collections"])  # type: ignore[arg-type]
        return cls(d["ships"], d["asteroids"], _real(d["mass_kg"]), entries)  # type: ignore[arg-type]


@_frozen
class Fleet:
    """The fleet-size rule: the ships the resources delivered allow."""

    ships: int
    max_ships: int
    mass_kg: float

    @classmethod
    def _from(cls, d: Optional[dict]) -> Optional["Fleet"]:
        return None if d is None else cls(d["ships"], d["max_ships"], _real(d["mass_kg"]))  # type: ignore[arg-type]


@_frozen
class ShipSummary:
    """A ship built from the file, with the values the ship-level rules derive."""

    id: int
    first_line: int
    launch_mass_kg: float
    miners: int
    collected_kg: float
    unloadings: int
    unloaded_kg: float
    last_unloading_mjd: Optional[float]
    final_mass_kg: float
    dry_mass_kg: float

    @classmethod
    def _from(cls, d: dict) -> "ShipSummary":
        return cls(
            d["id"],
            d["first_line"],
            _real(d["launch_mass_kg"]),  # type: ignore[arg-type]
            d["miners"],
            _real(d["collected_kg"]),  # type: ignore[arg-type]
            d["unloadings"],
            _real(d["unloaded_kg"]),  # type: ignore[arg-type]
            _real(d["last_unloading_mjd"]),
            _real(d["final_mass_kg"]),  # type: ignore[arg-type]
            _real(d["dry_mass_kg"]),  # type: ignore[arg-type]
        )


@_frozen
class Deployment:
    """The earlier rendezvous with an asteroid: the miner left there (``line`` is its second line)."""

    ship: int
    line: int
    epoch_mjd: float
    mass_change_kg: float


@_frozen
class Collection:
    """The later rendezvous with an asteroid: the resources taken on."""

    ship: int
    line: int
    epoch_mjd: float
    mass_kg: float
    mining_days: float
    produced_kg: float
    unloaded_after: bool


@_frozen
class AsteroidMining:
    """What the mining bookkeeping knows of one asteroid met at least once."""

    asteroid: int
    rendezvous: int
    deployment: Deployment
    collection: Optional[Collection]
    counted: bool

    @classmethod
    def _from(cls, d: dict) -> "AsteroidMining":
        p = d["deployment"]
        deployment = Deployment(p["ship"], p["line"], _real(p["epoch_mjd"]), _real(p["mass_change_kg"]))  # type: ignore[arg-type]
        c = d["collection"]
        collection = None
        if c is not None:
            collection = Collection(
                c["ship"],
                c["line"],
                _real(c["epoch_mjd"]),  # type: ignore[arg-type]
                _real(c["mass_kg"]),  # type: ignore[arg-type]
                _real(c["mining_days"]),  # type: ignore[arg-type]
                _real(c["produced_kg"]),  # type: ignore[arg-type]
                c["unloaded_after"],
            )
        return cls(d["asteroid"], d["rendezvous"], deployment, collection, d["counted"])


@dataclasses.dataclass(frozen=True, slots=True, eq=False)
class Arc:
    """The re-integrated path of one arc: from the second line of an event to the first line of the next.

    ``states`` has one row per accepted step of the verification's own
    integration, columns :data:`TRAJECTORY_COLUMNS`, the first row the state
    written on ``start_line``. ``integrated`` is False when the arc's thrust
    lines failed their checks, or its events are out of time order (then
    ``states`` holds the first row alone);
    ``complete`` when every stretch reached its end. A ship of more than
    20000 accepted steps is thinned evenly to keep within them (its arcs'
    first and last rows kept): ``left_out`` is the number of the arc's states
    left out, 0 when it has them all.
    """

    start_line: int
    end_line: int
    integrated: bool
    complete: bool
    states: Any  # numpy.ndarray, shape (N, 8)
    left_out: int = 0


# ---------------------------------------------------------------- the report


class Report:
    """One verified solution: the content of vestra-report's JSON document as Python objects.

    ``to_dict()`` is that document exactly (``json.loads`` of what
    ``vestra-report --json`` writes for the same solution, catalogue and
    mode), numbers that are not finite kept as the strings ``"nan"``,
    ``"inf"`` and ``"-inf"``; in the attributes they are floats. A report
    never changes; its parts are read when first asked for.
    """

    __slots__ = ("_doc", "_summary", "_findings", "_checks")

    def __init__(self, *args: object, **kwargs: object) -> None:
        raise TypeError("reports come from vestra.verify() and vestra.verify_ship()")

    @classmethod
    def _make(cls, doc: Any) -> "Report":
        self = object.__new__(cls)
        object.__setattr__(self, "_doc", doc)
        object.__setattr__(self, "_summary", None)
        object.__setattr__(self, "_findings", None)
        object.__setattr__(self, "_checks", None)
        return self

    __setattr__ = _immutable

    def __reduce__(self) -> Any:
        raise TypeError("a vestra.Report is not pickled: send report.to_dict(), or the parts you need, instead")

    def __copy__(self) -> "Report":
        return self  # it never changes

    def __deepcopy__(self, memo: dict) -> "Report":
        return self

    def _summary_doc(self) -> dict:
        if self._summary is None:
            object.__setattr__(self, "_summary", json.loads(self._doc.summary_json))
        return self._summary  # type: ignore[return-value]

    def _part(self, key: str) -> Any:
        return self._summary_doc()[key]

    # -- the document's fields

    @property
    def solution(self) -> str:
        """The solution's name: its path as given, or the name given to Solution.from_text."""
        return self._part("solution")

    @property
    def catalogue(self) -> str:
        """The catalogue file used."""
        return self._part("catalogue")

    @property
    def mode(self) -> str:
        """'first' (stopped at the first failure, as vestra-verify does) or 'all' (every violation that can be found).

        In 'all', the checks that could not run are in :attr:`skipped`: while
        it lists any, the findings are not every violation of the file.
        """
        return self._part("mode")

    @property
    def ship(self) -> Optional[int]:
        """The ship verified on its own (verify_ship), None for the whole file."""
        return self._doc.ship or None

    @property
    def valid(self) -> bool:
        """The solution obeys every rule: vestra-verify prints Check successfully!"""
        return self._part("valid")

    @property
    def exit_status(self) -> int:
        """vestra-report's exit status for this solution: 0 valid, 1 a rule broken."""
        return self._part("exit_status")

    @property
    def verdict(self) -> Verdict:
        """What vestra-verify prints and returns for this solution."""
        return Verdict._from(self._part("verdict"))

    @property
    def findings(self) -> Tuple[Finding, ...]:
        """The failures in the order vestra-verify meets them; the first is the verdict's."""
        if self._findings is None:
            object.__setattr__(self, "_findings", tuple(Finding._from(f) for f in self._part("findings")))
        return self._findings  # type: ignore[return-value]

    @property
    def checks(self) -> Tuple[Finding, ...]:
        """Every check that ran, passing ones too, in order (in mode 'first', up to the first failure)."""
        if self._checks is None:
            checks = json.loads(self._doc.json())["checks"]
            object.__setattr__(self, "_checks", tuple(Finding._from(f) for f in checks))
        return self._checks  # type: ignore[return-value]

    @property
    def skipped(self) -> Tuple[Skipped, ...]:
        """Checks that could not run, and why (for example an arc not integrated because its thrust lines failed)."""
        return tuple(Skipped(s["what"], s["why"]) for s in self._part("skipped"))

    @property
    def hints(self) -> Tuple[Hint, ...]:
        """Likely causes of the findings among the common traps of the file format."""
        return tuple(Hint._from(h) for h in self._part("hints"))

    @property
    def score(self) -> Optional[Score]:
        """The score file of a valid solution; None when it is not valid."""
        return Score._from(self._part("score"))

    @property
    def fleet(self) -> Optional[Fleet]:
        """The fleet-size rule; None when the verification did not reach it."""
        return Fleet._from(self._part("fleet"))

    @property
    def ships(self) -> Tuple[ShipSummary, ...]:
        """The ships built from the file."""
        return tuple(ShipSummary._from(s) for s in self._part("ships"))

    @property
    def mining(self) -> Tuple[AsteroidMining, ...]:
        """Per asteroid met, by ID: the miner's deployment and the collection."""
        return tuple(AsteroidMining._from(m) for m in self._part("mining"))

    # -- the whole document

    def to_dict(self, checks: bool = True) -> dict:
        """The JSON document of vestra-report for this solution, as ``json.loads`` gives it (a new dict each call).

        ``checks=False`` leaves out ``checks``, every check made (most of a
        large document), and keeps the rest: the verdict, the findings, the
        score, the ships and the mining, as a summary to store.
        """
        if checks:
            return json.loads(self._doc.json())
        doc = json.loads(self._doc.summary_json)
        del doc["checks"]
        return doc

    def to_json(self) -> str:
        """The JSON document as vestra-report writes it: one line, without a line break."""
        return self._doc.json()

    # -- beyond the document

    def closest_calls(self, count: int = 10) -> Tuple[Finding, ...]:
        """Of the checks that passed, the one nearest its limit for each message code, nearest first."""
        n = operator.index(count)
        if n < 0:
            raise ValueError(f"count must not be negative, not {n}")
        checks = self.checks
        return tuple(checks[k] for k in self._doc.closest_calls(n))

    def _ship_id(self, ship: Optional[int]) -> int:
        if ship is None:
            ids = self._doc.ship_ids()
            if self._doc.ship:
                return self._doc.ship
            if len(ids) == 1:
                return ids[0]
            if not ids:
                return 0  # no ship to name: the core raises the ValueError that says why there is none
            raise TypeError(f"the report holds {len(ids)} ships: say which one (trajectory(ship))")
        return _check_ship(ship)

    def trajectory(self, ship: Optional[int] = None, astropy: bool = False) -> Any:
        """The ship's re-integrated path: a NumPy array of shape (N, 8), columns :data:`TRAJECTORY_COLUMNS`.

        The rows of every arc of the ship, in order, one per accepted step of
        the verification's own integration (each arc's first row is the state
        written on the line that starts it); beyond 20000 steps, evenly thinned
        to keep within them (see :attr:`Arc.left_out`). ``ship`` may be left out when the
        report holds one ship. Raises ValueError when the report holds no such
        ship (when the file's lines or structure failed, it holds none).

        With ``astropy=True`` the same rows as an :class:`AstropyTrajectory`:
        the epochs as an astropy ``Time`` (format ``"mjd"``, scale ``"tdb"``),
        the states as a ``CartesianRepresentation`` in km with a velocity
        differential in km/s, and the masses in kg (ImportError without astropy).
        """
        rows = self._doc.trajectory(self._ship_id(ship))
        return _bodies.to_astropy(rows) if astropy else rows

    def arcs(self, ship: Optional[int] = None) -> Tuple[Arc, ...]:
        """The ship's arcs, each with its re-integrated states (see :meth:`trajectory`)."""
        return tuple(Arc(*a) for a in self._doc.arcs(self._ship_id(ship)))

    def to_oem(self, ship: Optional[int] = None) -> str:
        """The ship's re-integrated path as an Orbit Ephemeris Message (OEM 2.0, keyword = value text).

        The text of the file ``vestra-report --oem`` writes for the ship: the
        rows of :meth:`trajectory` (mass aside), one data block per arc, epochs
        as TDB calendar dates, heliocentric states in REF_FRAME ECLIPJ2000 (see
        docs/scripting.md). ``ship`` may be left out when the report holds one
        ship. Raises ValueError as :meth:`trajectory` does, and when the ship has
        no state that can be written.
        """
        return self._doc.oem(self._ship_id(ship))

    def _repr_html_(self) -> str:
        """The report as a notebook shows it: the verdict, the findings and the score, in a few small tables.

        Every text is escaped, as on vestra-report's page: a file name or a
        line of the file shows as the text it is.
        """
        return _report_html(self)

    def __repr__(self) -> str:
        v = self.verdict
        if self.valid:
            score = self.score
            ships = f"{score.ships} ship" + ("s" if score.ships != 1 else "") if score else ""
            what = f"valid, {ships}, {score.mass_kg:g} kg" if score else "valid"
        else:
            what = f"{v.code}" + (f" line {v.line}" if v.line is not None else "")
            if len(self.findings) > 1:
                what += f" and {len(self.findings) - 1} more findings"
        ship = f" ship {self.ship}" if self.ship else ""
        return f"<vestra.Report {self.solution!r}{ship} ({self.mode}): {what}>"


# ---------------------------------------------------------------- notebooks

#: The most findings a report's HTML lists; it says how many it leaves out.
HTML_FINDINGS = 50


def _number(value: Any, unit: str = "") -> str:
    if value is None:
        return ""
    text = value if isinstance(value, str) else f"{value:.6g}"
    return f"{text} {unit}" if unit else text


def _report_html(report: Report) -> str:
    e = lambda x: html.escape(str(x), quote=True)  # noqa: E731
    doc = report._summary_doc()
    verdict = doc["verdict"]
    state = "valid" if doc["valid"] else "invalid"
    colour = "#1a7f37" if doc["valid"] else "#cf222e"
    ship = f", ship {report.ship} alone" if report.ship else ""
    out = [f'<div class="vestra-report"><p><strong style="color:{colour}">{state}</strong>: '
           f"<code>{e(doc['solution'])}</code>{e(ship)} against <code>{e(doc['catalogue'])}</code> "
           f"({e(doc['mode'])})</p>",
           f"<pre>{e(verdict['message'])}</pre>"]
    findings = doc["findings"]
    if findings:
        out.append("<table><thead><tr><th>#</th><th>code</th><th>ship</th><th>lines</th><th>what</th>"
                   "<th>measured</th><th>limit</th><th>margin</th></tr></thead><tbody>")
        for k, f in enumerate(findings[:HTML_FINDINGS]):
            lines = "-".join(str(n) for n in f["lines"][:1] + f["lines"][1:][-1:])
            follows = f" (follows #{f['caused_by'] + 1})" if f["caused_by"] is not None else ""
            unit = f["unit"] or ""
            out.append(f"<tr><td>{k + 1}</td><td>{e(f['code'])}</td><td>{e(f['ship'] or '')}</td><td>{e(lines)}</td>"
                       f"<td>{e(f['quantity'] + follows)}</td><td>{e(_number(f['measured'], unit))}</td>"
                       f"<td>{e(_number(f['limit'], unit))}</td><td>{e(_number(f['margin'], unit))}</td></tr>")
        out.append("</tbody></table>")
        more = len(findings) - HTML_FINDINGS + doc.get("findings_left_out", 0)
        if more > 0:
            out.append(f"<p>{more} more finding{'s' if more != 1 else ''} not shown: see <code>findings</code>.</p>")
    if doc["skipped"]:
        out.append("<p>Not checked:</p><ul>")
        out.extend(f"<li>{e(s['what'])}: {e(s['why'])}</li>" for s in doc["skipped"][:HTML_FINDINGS])
        out.append("</ul>")
    if doc["hints"]:
        out.append("<p>Hints:</p><ul>")
        out.extend(f"<li>[{e(h['id'])}] {e(h['text'])}</li>" for h in doc["hints"])
        out.append("</ul>")
    score = doc["score"]
    if score is not None:
        out.append("<table><thead><tr><th>ships</th><th>mined asteroids</th><th>mass delivered</th></tr></thead>"
                   f"<tbody><tr><td>{e(score['ships'])}</td><td>{e(score['asteroids'])}</td>"
                   f"<td>{e(_number(score['mass_kg'], 'kg'))}</td></tr></tbody></table>")
    out.append("</div>")
    return "".join(out)


# ---------------------------------------------------------------- verification


def verify(solution: SolutionLike, catalogue: CatalogueLike, mode: Mode = "all", threads: int = 1) -> Report:
    """Verifies a solution against the catalogue, as vestra-report does.

    ``solution`` is a :class:`Solution`, a path (a folder stands for its
    ``Result.txt``), an open file, or the bytes of a file; ``catalogue`` a
    :class:`Catalogue` or the path of a catalogue file (loaded for this call
    alone: load it once instead when verifying more than one solution).
    ``mode`` is ``"all"`` (every violation that can be found, vestra-report's
    default) or ``"first"`` (stop at the first, as vestra-verify does); the
    verdict is the same in both. ``threads`` is 1 to verify on the calling
    thread alone, 0 to let the reading and the re-integration of a large
    solution also take the process's worker threads (one per processor, at
    most 8), or that many at most: the report is the same. Releases the
    interpreter lock while it works.
    """
    m = _check_mode(mode)
    t = _check_threads(threads)
    _check_catalogue(catalogue)
    s = _as_solution(solution)
    c = _as_catalogue(catalogue)
    return Report._make(_vestra._verify(c._handle, s._data, s._name, m, t))


def verify_ship(
    solution: SolutionLike, catalogue: CatalogueLike, ship: int, mode: Mode = "all", threads: int = 1
) -> Report:
    """Verifies one ship of a solution on its own, as the file that holds that ship alone would be.

    That file is made of the ship's lines (from its first line to the line
    before the next ship's, as the reader counts them) with the ship renumbered
    1. The report is told in the whole file's terms: its lines are the ship's
    lines in the file, its ship ID the ship's. The rules across ships (the
    mining of an asteroid, the fleet size) see this ship alone. ``threads`` as
    for :func:`verify`. Raises ValueError when the solution has no such ship.
    """
    m = _check_mode(mode)
    n = _check_ship(ship)
    t = _check_threads(threads)
    _check_catalogue(catalogue)
    s = _as_solution(solution)
    c = _as_catalogue(catalogue)
    return Report._make(_vestra._verify_ship(c._handle, s._data, s._name, m, n, t, s._ship_lines()))


# ---------------------------------------------------------------- batches


@dataclasses.dataclass(frozen=True)
class Outcome:
    """What came back for one solution of :func:`verify_files` (and :func:`vestra.distributed.verify_files`).

    ``solution`` is its name (the path as given, or the ``Solution``'s name);
    ``result`` what ``result`` made of its report (None when it failed);
    ``error`` the exception its verification raised (None when it did not).
    """

    solution: str
    result: Any = None
    error: Optional[BaseException] = None

    @property
    def ok(self) -> bool:
        """True when the verification gave a result (the solution may still be invalid: see the result)."""
        return self.error is None


Progress = Union[None, bool, Callable[[int, int], Any]]


def _check_progress(progress: object) -> None:
    if not (progress is None or isinstance(progress, bool) or callable(progress)):
        raise TypeError(f"progress must be a function of (done, total), True or None, not {_type_name(progress)}")


def _progress_of(progress: Progress, total: int) -> Tuple[Callable[[int], None], Callable[[], None]]:
    """What to call as solutions are done, and at the end: the callback, a tqdm bar, or nothing."""
    if progress is None or progress is False:
        return (lambda done: None), (lambda: None)
    if callable(progress):
        return (lambda done: progress(done, total)), (lambda: None)
    _check_progress(progress)
    try:
        from tqdm import tqdm  # type: ignore[import]
    except ImportError:
        # A line on standard error, written over itself.
        def line(done: int) -> None:
            sys.stderr.write(f"\r{done}/{total} solutions")
            sys.stderr.flush()

        def end() -> None:
            sys.stderr.write("\n")
            sys.stderr.flush()

        return line, end
    bar = tqdm(total=total, unit="solution")
    state = {"done": 0}

    def advance(done: int) -> None:
        bar.update(done - state["done"])
        state["done"] = done

    return advance, bar.close


def _name_of(item: Union[str, Solution]) -> str:
    return item.name if isinstance(item, Solution) else item


def verify_files(solutions: Sequence[Union[PathLike, Solution, bytes]], catalogue: CatalogueLike, jobs: Optional[int] = None,
                 mode: Mode = "all", result: Optional[Callable[[Report], Any]] = None,
                 progress: Progress = None) -> List[Outcome]:
    """Verifies the solutions on this machine, ``jobs`` at a time; one :class:`Outcome` per solution, in order.

    ``solutions`` are paths (a folder stands for its ``Result.txt``),
    :class:`Solution` objects or the bytes of files; ``catalogue`` a
    :class:`Catalogue` or a path, loaded once for them all. ``jobs`` is the
    number of verifications at once, on threads (a verification releases the
    interpreter lock): by default one per processor; 1 verifies them one after
    another on the calling thread. ``result`` turns each report into what
    comes back (by default the :class:`Report` itself). A solution whose
    verification raises (a file that cannot be read, a ``result`` that fails)
    gets that exception as its outcome's ``error``, and the others their
    results. ``progress`` is called as ``progress(done, total)`` on the
    calling thread each time a solution is done; ``True`` shows a tqdm bar
    (a line on standard error without tqdm). Raised here: a catalogue that
    cannot be loaded, and a wrong argument.
    """
    m = _check_mode(mode)
    if jobs is None:
        n = os.cpu_count() or 1
    else:
        n = _integer(jobs, "jobs")
        if n < 1:
            raise ValueError(f"jobs must be at least 1, not {n}")
    if result is not None and not callable(result):
        raise TypeError(f"result must be a function of a Report, not {_type_name(result)}")
    _check_progress(progress)
    _check_catalogue(catalogue)
    items: List[Union[str, Solution]] = []
    for s in solutions:
        if isinstance(s, Solution):
            items.append(s)
        elif isinstance(s, (bytes, bytearray, memoryview)):
            items.append(Solution.from_text(bytes(s)))
        else:
            items.append(_fspath(s, "a solution"))
    c = _as_catalogue(catalogue)
    step, end = _progress_of(progress, len(items))
    make = result or (lambda report: report)

    def one(item: Union[str, Solution]) -> Outcome:
        try:
            return Outcome(_name_of(item), result=make(verify(item, c, m)))
        except Exception as e:  # this solution's own failure
            return Outcome(_name_of(item), error=e)

    outcomes: List[Optional[Outcome]] = [None] * len(items)
    try:
        if n == 1 or len(items) <= 1:
            for k, item in enumerate(items):
                outcomes[k] = one(item)
                step(k + 1)
        else:
            with concurrent.futures.ThreadPoolExecutor(max_workers=min(n, len(items))) as pool:
                futures = {pool.submit(one, item): k for k, item in enumerate(items)}
                for done, f in enumerate(concurrent.futures.as_completed(futures), 1):
                    outcomes[futures[f]] = f.result()
                    step(done)
    finally:
        end()
    return outcomes  # type: ignore[return-value]


__all__ += ["AstropyTrajectory", "CONSTANTS", "PLANETS", "state"]
