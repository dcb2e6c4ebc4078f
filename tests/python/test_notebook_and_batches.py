"""Reports in notebooks (Report._repr_html_), the summary without its checks,
and batches on one machine (vestra.verify_files) with their progress.

The HTML is read back by a parser: only its own few tags, and every text of a
submission (its name, a line quoted by a hint) shown as text.
"""

from __future__ import annotations

import html.parser
import threading

import pytest

import vestra
from conftest import edit_field, rendezvous_line

HOSTILE = "<script>alert(1)</script> & \"q\" 'a' <img src=x onerror=alert(2)>"


class Parsed(html.parser.HTMLParser):
    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.text = []
        self.feed(text)
        self.close()

    def handle_starttag(self, tag, attrs):
        self.tags.append((tag, dict(attrs)))

    def handle_data(self, data):
        self.text.append(data)


OWN_TAGS = {"div", "p", "strong", "code", "pre", "table", "thead", "tbody", "tr", "th", "td", "ul", "li"}


def check_markup(page):
    parsed = Parsed(page)
    assert {t for t, _ in parsed.tags} <= OWN_TAGS, "only the report's own tags"
    for tag, attrs in parsed.tags:
        assert set(attrs) <= {"class", "style"}, (tag, attrs)
    return "".join(parsed.text)


def test_the_notebook_view_shows_hostile_text_as_text(samples, catalogues):
    # A comment line the hints quote, and a name made of markup.
    text = "#" + HOSTILE + "\n" + samples["mining"].text
    report = vestra.verify(vestra.Solution.from_text(text, name=HOSTILE), catalogues["mining"])
    assert not report.valid
    page = report._repr_html_()
    assert "<script" not in page and "<img" not in page
    shown = check_markup(page)
    assert HOSTILE in shown, "the name is shown as the text it is"
    assert report.verdict.message in shown


def test_the_notebook_view_of_a_valid_and_of_an_invalid_report(samples, catalogues):
    valid = vestra.verify(samples["mining"].solution, catalogues["mining"])
    shown = check_markup(valid._repr_html_())
    assert shown.startswith("valid: ")
    assert f"{valid.score.mass_kg:.6g} kg" in shown and "mined asteroids" in shown

    lines = samples["mining"].lines
    k = rendezvous_line(lines)
    broken = vestra.verify(edit_field(lines, k, 3, lambda v: repr(float(v) + 5000.0)).encode(), catalogues["mining"])
    page = broken._repr_html_()
    rows = [t for t, _ in Parsed(page).tags if t == "tr"]
    assert len(rows) == 1 + len(broken.findings), "a header and a row per finding"
    shown = check_markup(page)
    assert shown.startswith("invalid: ")
    for f in broken.findings:
        assert f.code in shown


def test_the_notebook_view_lists_a_few_findings_and_says_how_many_more(samples, catalogues):
    lines = list(samples["fleet"].lines)
    thrusts = [k for k, l in enumerate(lines) if len(l.split(" ")) == 6 and float(l.split(" ")[3]) != 0.0]
    for k in thrusts[:80]:
        parts = lines[k].split(" ")
        parts[3] = repr(float(parts[3]) * 1000.0)
        lines[k] = " ".join(parts)
    report = vestra.verify("\n".join(lines).encode(), catalogues["fleet"])
    assert len(report.findings) > vestra.HTML_FINDINGS
    page = report._repr_html_()
    assert len([t for t, _ in Parsed(page).tags if t == "tr"]) == 1 + vestra.HTML_FINDINGS
    assert f"{len(report.findings) - vestra.HTML_FINDINGS} more findings not shown" in check_markup(page)


def test_the_summary_is_the_document_without_its_checks(samples, catalogues):
    lines = samples["mining"].lines
    broken = edit_field(lines, rendezvous_line(lines), 3, lambda v: repr(float(v) + 5000.0)).encode()
    for solution in (samples["mining"].solution, broken):
        report = vestra.verify(solution, catalogues["mining"])
        whole = report.to_dict()
        summary = report.to_dict(checks=False)
        assert "checks" not in summary and whole["checks"]
        del whole["checks"]
        assert summary == whole
        summary["valid"] = None
        assert report.to_dict(checks=False)["valid"] == report.valid, "a new dict each call"


@pytest.fixture
def batch(samples, tmp_path):
    """A file, a missing file, a folder, a Solution, the bytes of a broken file, and a folder without a file."""
    lines = samples["mining"].lines
    broken = edit_field(lines, rendezvous_line(lines), 3, lambda v: repr(float(v) + 5000.0)).encode()
    folder = tmp_path / "sub"
    folder.mkdir()
    (folder / "Result.txt").write_bytes(broken)
    (tmp_path / "empty").mkdir()
    return [str(samples["mining"].solution), str(tmp_path / "missing.txt"), folder,
            vestra.Solution.from_text(samples["mining"].text, name="from text"), broken, str(tmp_path / "empty")]


@pytest.mark.parametrize("jobs", [1, 3, None])
def test_a_batch_gives_each_solution_its_report_or_its_own_error(batch, catalogues, samples, jobs):
    outcomes = vestra.verify_files(batch, samples["mining"].catalogue, jobs=jobs, result=lambda r: r.to_dict())
    assert [o.solution for o in outcomes] == [batch[0], batch[1], str(batch[2]), "from text", "<text>", batch[5]]
    assert [o.ok for o in outcomes] == [True, False, True, True, True, False]
    assert isinstance(outcomes[1].error, OSError) and isinstance(outcomes[5].error, OSError)
    assert outcomes[1].result is None
    for o, item in zip(outcomes, batch):
        if o.ok:
            assert o.result == vestra.verify(item, catalogues["mining"]).to_dict()
    assert [o.result["valid"] for o in outcomes if o.ok] == [True, False, True, False]


def test_a_batch_gives_reports_by_default_and_a_failing_result_function_is_that_items_error(batch, catalogues):
    outcomes = vestra.verify_files(batch[:1], catalogues["mining"])
    assert isinstance(outcomes[0].result, vestra.Report) and outcomes[0].result.valid

    def only_valid(report):
        if not report.valid:
            raise RuntimeError("invalid")
        return report.valid

    outcomes = vestra.verify_files([batch[0], batch[4]], catalogues["mining"], jobs=2, result=only_valid)
    assert [o.result for o in outcomes] == [True, None]
    assert isinstance(outcomes[1].error, RuntimeError)


@pytest.mark.parametrize("jobs", [1, 4])
def test_progress_is_told_on_the_calling_thread_as_each_solution_is_done(batch, catalogues, jobs):
    calls = []
    caller = threading.get_ident()
    vestra.verify_files(batch, catalogues["mining"], jobs=jobs,
                        progress=lambda done, total: calls.append((done, total, threading.get_ident())))
    n = len(batch)
    assert calls == [(k, n, caller) for k in range(1, n + 1)]


def test_progress_without_tqdm_is_a_line_on_standard_error(batch, catalogues, capsys):
    try:
        import tqdm  # noqa: F401
        pytest.skip("tqdm draws its own bar")
    except ImportError:
        pass
    vestra.verify_files(batch[:3], catalogues["mining"], jobs=2, progress=True)
    captured = capsys.readouterr()
    assert captured.out == ""
    assert captured.err == "\r1/3 solutions\r2/3 solutions\r3/3 solutions\n"


@pytest.mark.parametrize("kwargs, error", [
    ({"jobs": 0}, ValueError),
    ({"jobs": "2"}, TypeError),
    ({"jobs": True}, TypeError),
    ({"mode": "some"}, ValueError),
    ({"progress": "yes"}, TypeError),
    ({"result": 3}, TypeError),
])
def test_wrong_arguments_are_raised(batch, catalogues, kwargs, error):
    with pytest.raises(error):
        vestra.verify_files(batch[:1], catalogues["mining"], **kwargs)


def test_a_catalogue_that_cannot_be_loaded_is_raised(batch, tmp_path):
    with pytest.raises(OSError):
        vestra.verify_files(batch[:2], tmp_path / "no-catalogue.txt")
    with pytest.raises(TypeError):
        vestra.verify_files([3], tmp_path / "no-catalogue.txt")
