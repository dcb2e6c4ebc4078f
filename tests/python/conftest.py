"""Fixtures of the Python module's tests: generated samples, the executables, edits of a sample.

ctest gives the paths of the build's executables in the environment
(VESTRA_VERIFY, VESTRA_REPORT, VESTRA_SAMPLE) and puts the build's package on
PYTHONPATH; run by hand, the tests look for them in build/ of the source tree.
"""

from __future__ import annotations

import dataclasses
import json
import os
import pathlib
import random
import subprocess
from typing import Dict, List, Optional, Sequence

import pytest

import vestra

SOURCE_DIR = pathlib.Path(os.environ.get("VESTRA_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
BINARY_DIR = pathlib.Path(os.environ.get("VESTRA_BINARY_DIR", SOURCE_DIR / "build"))
CATALOGUE_NAME = "VESTRA_Asteroids_Data.txt"


def tool(name: str) -> str:
    return os.environ.get("VESTRA_" + name.split("-")[1].upper(), str(BINARY_DIR / name))


VERIFY = tool("vestra-verify")
REPORT = tool("vestra-report")
SAMPLE = tool("vestra-sample")

# Some tests are slower under the sanitizers; they do less there.
SANITIZED = os.environ.get("VESTRA_SANITIZED") == "1"


@dataclasses.dataclass(frozen=True)
class Sample:
    dir: pathlib.Path
    text: str

    @property
    def catalogue(self) -> pathlib.Path:
        return self.dir / CATALOGUE_NAME

    @property
    def solution(self) -> pathlib.Path:
        return self.dir / "Result.txt"

    @property
    def lines(self) -> List[str]:
        return self.text.split("\n")


SAMPLE_ARGS = {
    "minimal": ["--scenario", "minimal", "--seed", "4"],
    "mining": ["--scenario", "mining", "--seed", "3"],
    "fleet": ["--scenario", "large", "--ships", "3", "--years", "3", "--seed", "5"],
}


@pytest.fixture(scope="session")
def samples(tmp_path_factory: pytest.TempPathFactory) -> Dict[str, Sample]:
    out = {}
    for name, args in SAMPLE_ARGS.items():
        d = tmp_path_factory.mktemp(name)
        subprocess.run([SAMPLE, *args, "--out", str(d), "--force"], check=True, capture_output=True, timeout=120)
        out[name] = Sample(d, (d / "Result.txt").read_text())
    return out


@pytest.fixture(scope="session")
def catalogues(samples: Dict[str, Sample]) -> Dict[str, vestra.Catalogue]:
    """Each sample's catalogue, loaded once for the session."""
    return {name: vestra.Catalogue.load(s.catalogue) for name, s in samples.items()}


# ---- running the executables


@dataclasses.dataclass
class VerifierRun:
    out: str
    status: int
    score: Optional[str]  # ScoreData.txt, when written


def run_verifier(folder: pathlib.Path, catalogue: pathlib.Path) -> VerifierRun:
    """vestra-verify in a folder holding the solution as Result.txt (the catalogue linked beside it)."""
    link = folder / CATALOGUE_NAME
    if not link.exists():
        link.symlink_to(catalogue)
    score = folder / "ScoreData.txt"
    if score.exists():
        score.unlink()
    r = subprocess.run([VERIFY], cwd=folder, capture_output=True, text=True, timeout=120)
    return VerifierRun(r.stdout, r.returncode, score.read_text() if score.exists() else None)


def run_report(solutions: Sequence[os.PathLike], catalogue: os.PathLike, mode: str) -> List[dict]:
    """vestra-report --json on the solutions: one document each, in order."""
    r = subprocess.run([REPORT, "--json", "--" + mode, "--catalogue", str(catalogue), *map(str, solutions)],
                       capture_output=True, text=True, timeout=300)
    docs = [json.loads(line) for line in r.stdout.splitlines()]
    assert len(docs) == len(solutions), r.stderr
    return docs


# ---- edits of a sample, the kinds designers make


def fields_of(line: str) -> List[str]:
    return [f for f in line.split(" ") if f]


def edit_field(lines: List[str], k: int, field: int, value) -> str:
    """The text with field `field` of line k replaced by value(old)."""
    out = list(lines)
    f = fields_of(out[k])
    f[field] = value(f[field])
    out[k] = " ".join(f)
    return "\n".join(out)


def mutate(lines: List[str], rng: random.Random) -> str:
    """One random edit: a digit changed, a line dropped, doubled, swapped or cut short, a field removed,
    a tab, a final line break, a blank line, a sign flipped, nan or 1e400, a decimal comma,
    a Fortran exponent, a comment, a thrust in millinewtons."""
    lines = list(lines)
    k = rng.randrange(len(lines))
    line = lines[k]
    f = fields_of(line)
    value = 2 + rng.randrange(len(f) - 2) if len(f) > 2 else 0
    kind = rng.randrange(15)
    if kind == 0:
        digits = [i for i, c in enumerate(line) if c.isdigit()]
        if digits:
            i = rng.choice(digits)
            lines[k] = line[:i] + str(rng.randrange(10)) + line[i + 1:]
    elif kind == 1:
        del lines[k]
    elif kind == 2:
        lines.insert(k, line)
    elif kind == 3 and k + 1 < len(lines):
        lines[k], lines[k + 1] = lines[k + 1], lines[k]
    elif kind == 4 and f:
        del f[rng.randrange(len(f))]
        lines[k] = " ".join(f)
    elif kind == 5:
        blank = line.find(" ", rng.randrange(len(line) + 1))
        if blank >= 0:
            lines[k] = line[:blank] + rng.choice(["\t", "\t "]) + line[blank + 1:]
    elif kind == 6:
        lines[-1] += rng.choice(["\n", "\r\n"])
    elif kind == 7:
        lines.insert(k, rng.choice(["", "   "]))
    elif kind == 8 and value:
        f[value] = f[value][1:] if f[value].startswith("-") else "-" + f[value]
        lines[k] = " ".join(f)
    elif kind == 9 and value:
        f[value] = rng.choice(["nan", "1e400", "-1e400"])
        lines[k] = " ".join(f)
    elif kind == 10:
        dot = line.find(".", rng.randrange(len(line) + 1))
        if dot >= 0:
            lines[k] = line[:dot] + "," + line[dot + 1:]
    elif kind == 11 and value:
        f[value] = "%.15fD+01" % (float(f[value]) / 10.0)
        lines[k] = " ".join(f)
    elif kind == 12:
        lines.insert(k, "# " + line)
    elif kind == 13 and len(f) == 6:
        f[3:6] = ["%.17g" % (float(x) * 1000.0) for x in f[3:6]]
        lines[k] = " ".join(f)
    else:
        lines[k] = line[: rng.randrange(len(line) + 1)]
    return "\n".join(lines)


def rendezvous_line(lines: List[str], nth: int = 0) -> int:
    """The index of the nth rendezvous line (two per rendezvous)."""
    return [k for k, l in enumerate(lines) if len(fields_of(l)) == 10 and int(fields_of(l)[1]) > 0][nth]


# ---- the Python objects back in the JSON's terms


def _json_real(x):
    if isinstance(x, float):
        if x != x:
            return "nan"
        if x in (float("inf"), float("-inf")):
            return "inf" if x > 0 else "-inf"
    return x


def as_json(obj):
    """A report part (a dataclass of the module, a tuple of them) as the JSON document writes it."""
    if dataclasses.is_dataclass(obj):
        return {f.name: as_json(getattr(obj, f.name)) for f in dataclasses.fields(obj)}
    if isinstance(obj, tuple):
        return [as_json(x) for x in obj]
    return _json_real(obj)


def report_as_json(report: vestra.Report) -> dict:
    """Every field of the report's attributes, as the document writes them."""
    return {
        "solution": report.solution,
        "catalogue": report.catalogue,
        "mode": report.mode,
        "valid": report.valid,
        "exit_status": report.exit_status,
        "verdict": as_json(report.verdict),
        "findings": as_json(report.findings),
        "checks": as_json(report.checks),
        "skipped": as_json(report.skipped),
        "hints": as_json(report.hints),
        "score": as_json(report.score),
        "fleet": as_json(report.fleet),
        "ships": as_json(report.ships),
        "mining": as_json(report.mining),
    }
