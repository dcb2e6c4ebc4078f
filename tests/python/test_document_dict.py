"""to_dict() is json.loads of the JSON document, made straight from the report.

It is made on the calling thread (threads=1), or with the document's members
formatted on a worker thread while the calling thread makes their objects
(threads=0): the same dict either way, to the types, the bits of the floats and
the order of the keys, on edited samples (a fixed seed) with findings, in both
modes. The objects of equal numbers and short strings are shared, so every
dict and list must still be one of its own; and making and dropping documents
leaves the interpreter's counts as they were.
"""

from __future__ import annotations

import gc
import json
import random
import sys
import tracemalloc

import pytest

import vestra
from conftest import mutate
from test_agreement import same_exactly

SEED = 29


@pytest.fixture(scope="module")
def fleet_texts(samples):
    rng = random.Random(SEED)
    return [samples["fleet"].text] + [mutate(samples["fleet"].lines, rng) for _ in range(6)]


@pytest.mark.parametrize("mode", ["first", "all"])
def test_the_dict_is_the_json_text_read(mode, fleet_texts, catalogues):
    # A long name with quotes, a control byte and a letter past ASCII is
    # neither shared nor cut.
    names = ["edit.txt", "R\u00e9s\"\x01\\" * 20000]
    with_findings = 0
    for n, text in enumerate(fleet_texts):
        for name in names:
            solution = vestra.Solution.from_text(text, name=f"{n}-{name}")
            for threads in (0, 1):
                report = vestra.verify(solution, catalogues["fleet"], mode, threads=threads)
                assert same_exactly(report.to_dict(), json.loads(report.to_json())), (n, threads)
            with_findings += bool(report.findings)
    assert with_findings >= 4


def containers(x, out):
    if isinstance(x, dict):
        out.append(x)
        for v in x.values():
            containers(v, out)
    elif isinstance(x, list):
        out.append(x)
        for v in x:
            containers(v, out)
    return out


@pytest.mark.parametrize("threads", [0, 1])
def test_every_dict_and_list_is_its_own(threads, samples, catalogues):
    report = vestra.verify(samples["fleet"].solution, catalogues["fleet"], threads=threads)
    first, second = report.to_dict(), report.to_dict()
    made = containers(first, []) + containers(second, [])
    assert len(made) > 2000
    assert len({id(c) for c in made}) == len(made)
    # The checks hold many equal lines and events: changing one changes no other.
    first["checks"][0]["lines"].append(-1)
    first["checks"][0]["event"]["ship"] = -1
    assert all(c["lines"][-1:] != [-1] and c["event"]["ship"] != -1 for c in first["checks"][1:])
    assert second == json.loads(report.to_json())


@pytest.mark.parametrize("threads", [0, 1])
def test_documents_made_and_dropped_leave_the_counts_as_they_were(threads, samples, catalogues):
    reports = [vestra.verify(samples[base].solution, catalogues[base], mode, threads=threads)
               for base in ("fleet", "mining") for mode in ("all", "first")]
    for r in reports:
        r.to_dict()
    gc.collect()
    counts = [sys.getrefcount(o) for o in (None, True, False)]
    tracemalloc.start()
    try:
        before = tracemalloc.get_traced_memory()[0]
        for _ in range(5):
            for r in reports:
                d = r.to_dict()
                del d
        gc.collect()
        after = tracemalloc.get_traced_memory()[0]
    finally:
        tracemalloc.stop()
    # A reference lost or kept per member would move a count by thousands;
    # the interpreter's own work may move it by a few.
    moved = [sys.getrefcount(o) - n for o, n in zip((None, True, False), counts)]
    assert all(abs(m) < 64 for m in moved), moved
    assert after - before < 64 * 1024, after - before
