"""The service's verdicts are the tools': for every end-to-end fixture of the
suite (the Python agreement tests' samples, named breakages and seeded random
edits), the stored verdict is vestra-verify's message and exit status, and the
stored document is vestra-report --json --all of the same file, but for the
names of the solution and catalogue files."""

from __future__ import annotations

import pytest

# The fixtures of the Python agreement tests (tests/python on PYTHONPATH).
from conftest import SAMPLE_ARGS, Sample, run_report, run_verifier
from test_agreement import fixture_texts

from serve_support import Service, make_sample, sha256

NAMES = ("solution", "catalogue", "provenance", "groups")  # the last two: only vestra-report writes them


@pytest.fixture(scope="module")
def cases(tmp_path_factory):
    samples = {}
    for base, args in SAMPLE_ARGS.items():
        d = make_sample(tmp_path_factory.mktemp(base), args)
        samples[base] = Sample(d, (d / "Result.txt").read_text())
    root = tmp_path_factory.mktemp("fixtures")
    texts = fixture_texts(samples)
    by_base = {}
    for name, (base, text) in texts.items():
        d = root / name
        d.mkdir()
        (d / "Result.txt").write_bytes(text.encode())
        by_base.setdefault(base, []).append((name, d))
    results = {}
    for base, fixtures in by_base.items():
        docs = run_report([d / "Result.txt" for _, d in fixtures], samples[base].catalogue, "all")
        with Service(tmp_path_factory.mktemp("serve-" + base), samples[base].catalogue, ["t"]) as service:
            service.start("--workers", "4", "--quota", "none")
            client = service.client("t")
            ids = {}
            for name, d in fixtures:
                r = client.upload((d / "Result.txt").read_bytes())
                assert r.status in (200, 202), r.body
                ids[name] = r.json()["id"]
            for (name, d), doc in zip(fixtures, docs):
                stored = client.wait_done(ids[name])
                results[name] = (stored, doc, run_verifier(d, samples[base].catalogue), d)
    return results


def test_every_fixture_is_covered(cases):
    from test_agreement import FIXTURE_NAMES
    assert sorted(cases) == sorted(FIXTURE_NAMES)


@pytest.mark.parametrize("name", sorted(__import__("test_agreement").FIXTURE_NAMES))
def test_the_stored_verdict_and_document_are_the_tools(cases, name):
    stored, document, verifier, folder = cases[name]
    assert stored["status"] == "done"
    assert stored["verdict"]["message"] + "\n" == verifier.out
    assert stored["verdict"]["exit_status"] == verifier.status
    assert stored["valid"] == document["valid"]
    assert stored["verdict"]["solution_sha256"] == sha256((folder / "Result.txt").read_bytes())
    assert {k: v for k, v in stored["report"].items() if k not in NAMES} == \
        {k: v for k, v in document.items() if k not in NAMES}
