"""Values that are not finite reach the Python objects as floats and the document as strings.

A measured value, margin, ratio or ship mass that is NaN or infinite is
float('nan') / float('inf') / float('-inf') in the report's objects, and the
string "nan" / "inf" / "-inf" at the same place of to_dict() (the JSON document
of vestra-report, which has no such numbers); the document stays strict JSON.
The reader turns a field that reads as NaN or infinite into ErrorA24, which
measures nothing, except the epoch, whose range checks measure it.
"""

from __future__ import annotations

import json
import math

import pytest

import vestra
from conftest import fields_of, rendezvous_line


def edit(lines, *edits):
    out = list(lines)
    for k, field, value in edits:
        f = fields_of(out[k])
        f[field] = value
        out[k] = " ".join(f)
    return "\n".join(out).encode()


def line_of_event(lines, body: str, nth: int = 0) -> int:
    return [k for k, l in enumerate(lines) if len(fields_of(l)) == 10 and fields_of(l)[1] == body][nth]


def kind(x):
    if x is None:
        return None
    if math.isnan(x):
        return "nan"
    if math.isinf(x):
        return "inf" if x > 0 else "-inf"
    return "finite"


CASES = [
    # name, the edits (line, field, value), the finding's code, the kinds of measured, margin and ratio
    ("epoch 1e400", lambda l: [(0, 2, "1e400")], "Error002", ("inf", "-inf", "inf")),
    ("epoch -1e400", lambda l: [(0, 2, "-1e400")], "Error001", ("-inf", "-inf", None)),
    ("epoch inf", lambda l: [(0, 2, "inf")], "Error002", ("inf", "-inf", "inf")),
    ("launch position 1e200", lambda l: [(0, 3, "1e200")], "Error502", ("inf", "-inf", "inf")),
    ("thrust 1e200", lambda l: [(next(k for k, x in enumerate(l) if len(fields_of(x)) == 6) + 1, 3, "1e200")],
     "Error401", ("inf", "-inf", "inf")),
    ("masses that overflow", lambda l: [
        (rendezvous_line(l, 2), 9, "-1.7e308"), (rendezvous_line(l, 3), 9, "1.7e308"),
        (line_of_event(l, "-3"), 9, "1.7e308"), (line_of_event(l, "-3", 1), 9, "-1.7e308")],
     "Error801", ("nan", "nan", "nan")),
    ("epoch nan", lambda l: [(0, 2, "nan")], "ErrorA24", (None, None, None)),
    ("position 1e400", lambda l: [(0, 3, "1e400")], "ErrorA24", (None, None, None)),
]


@pytest.mark.parametrize("mode", ["first", "all"])
@pytest.mark.parametrize("name,edits,code,kinds", CASES, ids=[c[0] for c in CASES])
def test_a_value_that_is_not_finite_is_a_float_in_the_objects_and_a_string_in_the_document(
        name, edits, code, kinds, mode, samples, catalogues):
    lines = samples["mining"].lines
    report = vestra.verify(edit(lines, *edits(lines)), catalogues["mining"], mode)
    document = report.to_dict()

    k = next(i for i, f in enumerate(report.findings) if f.code == code)
    f = report.findings[k]
    assert (kind(f.measured), kind(f.margin), kind(f.ratio)) == kinds
    as_text = {"nan": "nan", "inf": "inf", "-inf": "-inf"}
    for value, key in ((f.measured, "measured"), (f.margin, "margin"), (f.ratio, "ratio")):
        in_document = document["findings"][k][key]
        if kind(value) in as_text:
            assert in_document == as_text[kind(value)]
        elif value is None:
            assert in_document is None
        else:
            assert in_document == value
    json.loads(report.to_json(), parse_constant=lambda c: pytest.fail(f"{c} is not JSON"))
    json.dumps(document, allow_nan=False)


def test_ship_masses_that_are_not_finite_reach_the_ship_summaries(samples, catalogues):
    lines = samples["mining"].lines
    report = vestra.verify(edit(lines, *CASES[5][1](lines)), catalogues["mining"])
    ship = report.ships[0]
    assert (kind(ship.collected_kg), kind(ship.unloaded_kg), kind(ship.dry_mass_kg)) == ("inf", "inf", "nan")
    d = report.to_dict()["ships"][0]
    assert (d["collected_kg"], d["unloaded_kg"], d["dry_mass_kg"]) == ("inf", "inf", "nan")
    assert [f.code for f in report.findings][:2] == ["Error801", "Error901"]
    assert math.isnan(report.findings[1].measured)
