"""The module gives vestra-verify's verdict and vestra-report's document.

Over the samples as generated, the breakages the reports must describe and
samples edited at random (a fixed seed), in both modes: ``to_dict()`` equals
``vestra-report --json`` for the same file, catalogue and mode; the report's
attributes carry every field of that document; and the verdict is
vestra-verify's output, exit status and score file.
"""

from __future__ import annotations

import json
import random
from typing import Callable, Dict, List, Tuple

import pytest

import vestra
from conftest import (edit_field, fields_of, mutate, rendezvous_line, report_as_json, run_report,
                      run_verifier)

Edit = Callable[[List[str]], str]


def fields_replaced(lines: List[str], edits) -> List[str]:
    out = list(lines)
    for k, field, value in edits:
        f = fields_of(out[k])
        f[field] = value
        out[k] = " ".join(f)
    return out

NAMED_EDITS: List[Tuple[str, str, Edit]] = [
    ("minimal", "as-generated", lambda l: "\n".join(l)),
    ("mining", "as-generated", lambda l: "\n".join(l)),
    ("fleet", "as-generated", lambda l: "\n".join(l)),
    ("mining", "final-line-break", lambda l: "\n".join(l) + "\n"),
    ("mining", "empty-file", lambda l: ""),
    ("mining", "infinite-epoch", lambda l: edit_field(l, 0, 2, lambda v: "1e400")),
    ("mining", "nan-epoch", lambda l: edit_field(l, 0, 2, lambda v: "nan")),
    ("mining", "nan-position", lambda l: edit_field(l, 1, 3, lambda v: "nan")),
    ("mining", "off-the-asteroid", lambda l: edit_field(l, rendezvous_line(l), 3, lambda v: repr(float(v) + 5000.0))),
    ("mining", "millinewtons", lambda l: edit_field(l, 4, 3, lambda v: repr(float(v) * 1000.0 + 100.0))),
    ("mining", "millinewtons-whole-arc", lambda l: "\n".join(
        " ".join(f[:3] + [repr(float(x) * 1000.0) for x in f[3:]]) if len(f) == 6 and k < 80 else x
        for k, (x, f) in enumerate((x, fields_of(x)) for x in l))),

    ("mining", "comment", lambda l: "# a comment\n" + "\n".join(l)),
    ("mining", "line-dropped", lambda l: "\n".join(l[:10] + l[11:])),
    ("mining", "lines-swapped", lambda l: "\n".join(l[:5] + [l[6], l[5]] + l[7:])),
    ("mining", "masses-that-overflow", lambda l: "\n".join(fields_replaced(
        l, [(rendezvous_line(l, 2), 9, "-1.7e308"), (rendezvous_line(l, 3), 9, "1.7e308")]))),
    ("mining", "mass-off", lambda l: edit_field(l, len(l) - 1, 9, lambda v: repr(float(v) + 1.0))),
    ("fleet", "second-ship-off-course", lambda l: edit_field(
        l, next(k for k, x in enumerate(l) if fields_of(x)[0] == "2") + 7, 3, lambda v: repr(float(v) * 1.01))),
    ("fleet", "third-ship-launch-late", lambda l: edit_field(
        l, next(k for k, x in enumerate(l) if fields_of(x)[0] == "3"), 2, lambda v: repr(float(v) + 0.5))),
]

RANDOM_EDITS = [("mining", 24), ("fleet", 8)]
SEED = 16


def fixture_texts(samples) -> Dict[str, Tuple[str, str]]:
    """name -> (base sample, text)."""
    out = {}
    for base, name, edit in NAMED_EDITS:
        out[f"{base}-{name}"] = (base, edit(samples[base].lines))
    rng = random.Random(SEED)
    for base, count in RANDOM_EDITS:
        for n in range(count):
            out[f"{base}-random-{n}"] = (base, mutate(samples[base].lines, rng))
    return out


FIXTURE_NAMES = [f"{b}-{n}" for b, n, _ in NAMED_EDITS] + [
    f"{b}-random-{n}" for b, count in RANDOM_EDITS for n in range(count)]


@pytest.fixture(scope="module")
def fixtures(samples, tmp_path_factory):
    """name -> (base, folder); vestra-report's documents per (name, mode), made in one run per base and mode."""
    root = tmp_path_factory.mktemp("agreement")
    folders = {}
    for name, (base, text) in fixture_texts(samples).items():
        d = root / name
        d.mkdir()
        (d / "Result.txt").write_bytes(text.encode())
        folders[name] = (base, d)
    documents = {}
    for base in samples:
        names = [n for n, (b, _) in folders.items() if b == base]
        for mode in ("first", "all"):
            docs = run_report([folders[n][1] / "Result.txt" for n in names], samples[base].catalogue, mode)
            documents.update({(n, mode): d for n, d in zip(names, docs)})
    return folders, documents


def score_entries(score_file: str) -> List[Tuple[int, float]]:
    lines = score_file.split("\n")
    return [(int(fields_of(l)[0]), float(fields_of(l)[1])) for l in lines[1:int(lines[0]) + 1]]


@pytest.mark.parametrize("mode", ["first", "all"])
@pytest.mark.parametrize("name", FIXTURE_NAMES)
def test_the_report_is_vestra_reports_document(name, mode, fixtures, samples, catalogues):
    folders, documents = fixtures
    base, folder = folders[name]
    document = documents[(name, mode)]
    report = vestra.verify(str(folder / "Result.txt"), catalogues[base], mode)

    # The module's document is vestra-report's but for the provenance of the
    # run and the groups of its condensed outputs, which only vestra-report writes.
    assert report.to_dict() == {k: v for k, v in document.items() if k not in ("provenance", "groups")}
    assert report_as_json(report) == {k: document[k] for k in report_as_json(report)}


def same_exactly(a, b) -> bool:
    """Equal with the same types (1 is not 1.0), floats to the bit and keys in the same order."""
    if type(a) is not type(b):
        return False
    if isinstance(a, dict):
        return list(a) == list(b) and all(same_exactly(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return len(a) == len(b) and all(same_exactly(x, y) for x, y in zip(a, b))
    if isinstance(a, float):
        return a.hex() == b.hex()
    return a == b


@pytest.mark.parametrize("mode", ["first", "all"])
@pytest.mark.parametrize("name", FIXTURE_NAMES)
def test_the_dict_is_the_json_text_read(name, mode, fixtures, catalogues):
    # to_dict() is made without the text: it is what json.loads makes of it.
    folders, _ = fixtures
    base, folder = folders[name]
    report = vestra.verify(str(folder / "Result.txt"), catalogues[base], mode)
    assert same_exactly(report.to_dict(), json.loads(report.to_json()))
    named = vestra.verify(vestra.Solution.from_text((folder / "Result.txt").read_bytes(), "R\u00e9s\"\x01\\.txt"),
                          catalogues[base], mode)
    assert same_exactly(named.to_dict(), json.loads(named.to_json()))


@pytest.mark.parametrize("name", FIXTURE_NAMES)
def test_the_verdict_is_vestra_verifys(name, fixtures, samples, catalogues):
    folders, _ = fixtures
    base, folder = folders[name]
    run = run_verifier(folder, samples[base].catalogue)
    first = vestra.verify(folder, catalogues[base], "first")
    every = vestra.verify(folder, catalogues[base], "all")

    assert run.out == first.verdict.message + "\n"
    assert run.status == first.verdict.exit_status
    assert first.valid == run.out.startswith("Check successfully!\n")
    assert every.verdict == first.verdict
    if first.valid:
        assert [(e.asteroid, e.mass_kg) for e in first.score.collections] == score_entries(run.score)
        assert first.score.mass_kg == every.score.mass_kg
        assert first.findings == every.findings == ()
    else:
        assert first.score is None
        assert first.findings[0].code == first.verdict.code
        assert every.findings[0] == first.findings[0]
        assert first.findings[0].message + "\n" == run.out


@pytest.mark.parametrize("name", FIXTURE_NAMES)
def test_a_report_with_a_check_not_run_is_not_valid(name, fixtures, catalogues):
    folders, _ = fixtures
    base, folder = folders[name]
    every = vestra.verify(folder, catalogues[base], "all")

    if every.skipped:
        assert not every.valid and every.findings
        assert every.exit_status == 1


def test_the_fixtures_break_the_samples_in_many_ways(fixtures):
    _, documents = fixtures
    codes = {d["verdict"]["code"] for (n, mode), d in documents.items() if mode == "first"}
    assert len(codes) >= 10, codes
    assert None in codes
