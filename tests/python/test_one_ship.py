"""One ship verified on its own: what the file holding it alone gives, in the whole file's lines.

verify_ship(k) measures what vestra-report measures on the one-ship file (the
ship's lines, renumbered 1) and names the lines and ship ID of the whole file;
the checks of a ship that do not look at other ships are those of the whole
file's verification, message for message, and so is its re-integrated path.
"""

from __future__ import annotations

import numpy as np
import pytest

import vestra
from conftest import edit_field, fields_of, run_report

# The checks that look at other ships: the mining of an asteroid and the fleet size.
ACROSS_SHIPS = {"Error802", "Error803", "Error804", "Error805", "Error301"}


def own_checks(report: vestra.Report, ship: int):
    return [c for c in report.checks if c.ship == ship and c.code not in ACROSS_SHIPS]


def first_line_of(lines, ship: int) -> int:
    return next(k for k, l in enumerate(lines) if fields_of(l)[0] == str(ship))


def broken_fleet(samples) -> str:
    """The fleet with ship 2 off course at its first event after the launch."""
    lines = samples["fleet"].lines
    k = next(i for i in range(first_line_of(lines, 2) + 2, len(lines)) if len(fields_of(lines[i])) == 10)
    return edit_field(lines, k, 3, lambda v: repr(float(v) * 1.01))


@pytest.mark.parametrize("ship", [1, 2, 3])
def test_a_ship_alone_is_checked_as_in_the_whole_file(ship, samples, catalogues):
    whole = vestra.verify(samples["fleet"].solution, catalogues["fleet"])
    alone = vestra.verify_ship(samples["fleet"].solution, catalogues["fleet"], ship)

    assert whole.valid and alone.valid and alone.ship == ship
    assert own_checks(alone, ship) == own_checks(whole, ship)
    assert {c.ship for c in alone.checks} <= {None, ship}
    assert alone.ships == (whole.ships[ship - 1],)
    assert np.array_equal(alone.trajectory(), whole.trajectory(ship))
    first, last = vestra.Solution.load(samples["fleet"].solution).ship_lines(ship)
    assert all(m.deployment.ship == ship and first <= m.deployment.line <= last for m in alone.mining)
    assert alone.score.ships == 1


@pytest.mark.parametrize("mode", ["first", "all"])
def test_a_ship_alone_tells_vestra_reports_findings_on_its_file_in_the_whole_files_lines(mode, samples, catalogues,
                                                                                        tmp_path):
    text = broken_fleet(samples)
    lines = text.split("\n")
    a, b = first_line_of(lines, 2), first_line_of(lines, 3)
    alone_file = tmp_path / "Result.txt"
    alone_file.write_text("\n".join(["1" + l[l.index(" "):] for l in lines[a:b]]))
    document = run_report([alone_file], samples["fleet"].catalogue, mode)[0]

    alone = vestra.verify_ship(text.encode(), catalogues["fleet"], 2, mode)
    whole = vestra.verify(text.encode(), catalogues["fleet"], mode)

    def measured(c):
        return (c["code"], c["passed"], c["measured"], c["limit"], c["margin"], c["ratio"], c["event"]["kind"])

    got = alone.to_dict()
    assert [measured(c) for c in got["checks"]] == [measured(c) for c in document["checks"]]
    assert [[l + a for l in c["lines"]] for c in document["checks"]] == [c["lines"] for c in got["checks"]]
    assert {c["ship"] for c in got["checks"]} <= {None, 2}
    assert got["verdict"]["code"] == document["verdict"]["code"] != None  # noqa: E711
    # The ship's own findings, message for message, are the whole file's.
    assert alone.findings[0] == whole.findings[0]
    assert [f for f in alone.findings if f.code not in ACROSS_SHIPS] == \
        [f for f in whole.findings if f.ship == 2 and f.code not in ACROSS_SHIPS]
    assert alone.verdict == whole.verdict
    for other in (1, 3):
        assert vestra.verify_ship(text.encode(), catalogues["fleet"], other, mode).valid


def test_the_only_ship_alone_is_the_whole_file(samples, catalogues):
    for text in (samples["mining"].text, samples["mining"].text + "\n"):
        solution = vestra.Solution.from_text(text, name="mining")
        assert vestra.verify_ship(solution, catalogues["mining"], 1).to_dict() == \
            vestra.verify(solution, catalogues["mining"]).to_dict()


def test_a_wrong_ship_id_stays_wrong_alone(samples, catalogues):
    lines = samples["fleet"].lines
    k = first_line_of(lines, 3) + 5
    text = "\n".join(lines[:k] + ["1" + lines[k][lines[k].index(" "):]] + lines[k + 1:])
    whole = vestra.verify(text.encode(), catalogues["fleet"])
    alone = vestra.verify_ship(text.encode(), catalogues["fleet"], 3)
    assert whole.findings[0].code == alone.findings[0].code == "ErrorA12"
    assert whole.findings[0].lines == alone.findings[0].lines == (k + 1,)
    assert whole.findings[0].message == alone.findings[0].message


def test_the_ships_lines_are_the_readers(samples):
    solution = vestra.Solution.load(samples["fleet"].solution)
    lines = samples["fleet"].lines
    ranges = [solution.ship_lines(k) for k in range(1, solution.ships + 1)]
    assert solution.ships == 3
    assert ranges[0][0] == 1 and ranges[-1][1] == len(lines)
    assert all(b[0] == a[1] + 1 for a, b in zip(ranges, ranges[1:]))
    for k, (first, last) in enumerate(ranges, start=1):
        assert {fields_of(l)[0] for l in lines[first - 1:last]} == {str(k)}


@pytest.mark.parametrize("writing", ["{}.0", "{}e0", "+{}"])
def test_a_ship_id_is_renumbered_as_the_reader_reads_it(writing, samples, catalogues):
    # The reader reads the ship field as atoi does: "2.0" is ship 2.
    lines = samples["fleet"].lines
    text = "\n".join(writing.format(fields_of(l)[0]) + l[l.index(" "):] for l in lines)
    assert vestra.verify(text.encode(), catalogues["fleet"]).valid
    for ship in (1, 2, 3):
        alone = vestra.verify_ship(text.encode(), catalogues["fleet"], ship)
        assert alone.valid, alone.verdict.message


def test_blank_lines_leave_every_ship_and_check_at_its_lines_of_the_file(samples, catalogues):
    lines = samples["fleet"].lines
    second = first_line_of(lines, 2)
    before = {3, second, second + 4}  # a blank line before each of these lines
    blanked, line_of = [], []  # line_of: the 1-based line in blanked of each line
    for k, line in enumerate(lines):
        if k in before:
            blanked.append("")
        blanked.append(line)
        line_of.append(len(blanked))
    plain = vestra.Solution.from_text("\n".join(lines))
    solution = vestra.Solution.from_text("\n".join(blanked))
    for ship in (1, 2, 3):
        assert solution.ship_lines(ship)[0] == line_of[plain.ship_lines(ship)[0] - 1]

    def checks(report, moved):
        return [(c["code"], c["measured"], [line_of[l - 1] if moved else l for l in c["lines"]])
                for c in report.to_dict()["checks"] if c["code"] != "ErrorA09"]

    alone = vestra.verify_ship(solution, catalogues["fleet"], 2)
    assert [f.code for f in alone.findings] == ["ErrorA09"]
    assert alone.findings[0].lines == (second + 7,)
    assert checks(alone, False) == checks(vestra.verify_ship(plain, catalogues["fleet"], 2), True)
    whole = vestra.verify(solution, catalogues["fleet"])
    assert whole.to_dict() == vestra.verify(solution, catalogues["fleet"]).to_dict()
    assert checks(whole, False) == checks(vestra.verify(plain, catalogues["fleet"]), True)


@pytest.mark.parametrize("mode", ["first", "all"])
def test_vestra_report_ship_gives_verify_ships_document_for_every_ship_of_the_samples(mode, samples, catalogues,
                                                                                     tmp_path):
    """vestra-report --ship N and verify_ship are one implementation: the same
    document but for the provenance and groups only vestra-report writes, for every ship of
    every sample, the fleet broken at ship 2 too."""
    import json
    import subprocess
    from conftest import REPORT

    broken = tmp_path / "broken.txt"
    broken.write_text(broken_fleet(samples))
    cases = [(s.solution, name) for name, s in samples.items()] + [(broken, "fleet")]
    for solution, base in cases:
        ships = len(vestra.Solution.load(str(solution))._ship_lines())
        assert ships >= 1
        args = [REPORT, "--json", "--" + mode, "--catalogue", str(samples[base].catalogue), str(solution)]
        for n in range(1, ships + 1):
            args += ["--ship", str(n)]
        r = subprocess.run(args, capture_output=True, text=True, timeout=300)
        docs = [json.loads(line) for line in r.stdout.splitlines()]
        assert len(docs) == ships, r.stderr
        for n, doc in enumerate(docs, start=1):
            alone = vestra.verify_ship(str(solution), catalogues[base], n, mode).to_dict()
            assert {k: v for k, v in doc.items() if k not in ("provenance", "groups")} == alone, (solution, n)


def test_vestra_report_ship_that_the_file_lacks(samples, tmp_path):
    import subprocess
    from conftest import REPORT

    r = subprocess.run([REPORT, "--json", "--ship", "9", "--catalogue", str(samples["mining"].catalogue),
                        str(samples["mining"].solution)], capture_output=True, text=True, timeout=60)
    assert r.returncode == 2
    assert r.stdout == ""
    assert "no ship 9 (the reader finds 1 ship)" in r.stderr
