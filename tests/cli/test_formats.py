"""vestra-report's formats for other tools, each read back by a real parser.

Every format names the same findings as the JSON document of the same run (the
same codes, lines and count, in order where the format keeps the order), for
the samples broken in several ways and under a file name that holds every
character the formats must escape. Run by ctest with VESTRA_REPORT and
VESTRA_SAMPLE set.
"""

import json
import os
import re
import subprocess
import xml.etree.ElementTree as ET

import pytest

REPORT = os.environ["VESTRA_REPORT"]
SAMPLE = os.environ["VESTRA_SAMPLE"]

# A folder name with what each format escapes: the separators of github's
# properties, its % escape, a line break, XML's markup and a backslash.
HOSTILE = "we,ird:100%\nname <&> \"q\" \\"


def run(args, cwd):
    return subprocess.run([REPORT] + args, cwd=cwd, capture_output=True)


@pytest.fixture(scope="module")
def fixtures(tmp_path_factory):
    """The solution files, and the catalogue they are verified against."""
    tmp = tmp_path_factory.mktemp("formats")
    base = tmp / "mining"
    subprocess.run([SAMPLE, "--scenario", "mining", "--seed", "3", "--out", str(base)], check=True,
                   capture_output=True)
    lines = (base / "Result.txt").read_text().split("\n")

    def edit(k, field, value):
        copy = list(lines)
        parts = copy[k].split(" ")
        parts[field] = value(parts[field])
        copy[k] = " ".join(parts)
        return "\n".join(copy)

    def thrust_run(first, last):
        copy = list(lines)
        for k in range(first, last + 1):
            parts = copy[k].split(" ")
            parts[3] = repr(float(parts[3]) * 1000.0 + 100.0)
            copy[k] = " ".join(parts)
        return "\n".join(copy)

    rendezvous = next(k for k, l in enumerate(lines) if len(l.split(" ")) == 10 and int(l.split(" ")[1]) > 0)
    texts = {
        "valid": "\n".join(lines),
        "off-the-asteroid": edit(rendezvous, 3, lambda v: repr(float(v) + 5000.0)),
        "millinewtons": edit(4, 3, lambda v: repr(float(v) * 1000.0 + 100.0)),
        "infinite-epoch": edit(0, 2, lambda v: "1e400"),
        "comment": "# a comment\n" + "\n".join(lines),
        "thrust-run": thrust_run(3, 8),
        HOSTILE: edit(rendezvous, 3, lambda v: repr(float(v) + 5000.0)),
    }
    files = {}
    for name, text in texts.items():
        d = tmp / ("f-%d" % len(files)) / name
        d.mkdir(parents=True)
        (d / "Result.txt").write_text(text)
        files[name] = str(d / "Result.txt")
    return tmp, str(base / "VESTRA_Asteroids_Data.txt"), files


def documents(tmp, catalogue, paths):
    r = run(["--json", "--catalogue", catalogue] + paths, tmp)
    return [json.loads(l) for l in r.stdout.decode().splitlines()]


def shown_line(f):
    """Where the formats place a finding: the line its message prints when that is one of its lines (an arc's
    state comparison names the arc's first line and the event compared, and prints the event's), else its
    first line."""
    m = re.search(r"on the line ?(\d+)", f["message"])
    if m and int(m.group(1)) in f["lines"]:
        return int(m.group(1))
    return f["lines"][0] if f["lines"] else None


def json_findings(doc):
    return [(f["code"], shown_line(f)) for f in doc["findings"]]


def output(tmp, catalogue, fmt, paths):
    r = run(["--format", fmt, "--catalogue", catalogue] + paths, tmp)
    assert r.returncode in (0, 1), r.stderr
    return r.stdout.decode()


@pytest.mark.parametrize("name", ["valid", "off-the-asteroid", "millinewtons", "infinite-epoch", "comment",
                                  "thrust-run", HOSTILE],
                         ids=lambda n: "hostile-name" if n == HOSTILE else n)
def test_every_format_names_the_json_documents_findings(fixtures, name):
    tmp, catalogue, files = fixtures
    path = files[name]
    [doc] = documents(tmp, catalogue, [path])
    expected = json_findings(doc)
    if name != "valid":
        assert expected, "the broken file has findings"
    if name == "off-the-asteroid":
        # The arc that ends at the rendezvous is compared with it: the message
        # prints the rendezvous's line, and every format places it there.
        [arc] = [f for f in doc["findings"] if f["code"] == "Error201"]
        assert len(arc["lines"]) == 2 and shown_line(arc) == arc["lines"][-1] != arc["lines"][0]

    # gcc: FILE:LINE: error: MESSAGE [CODE], then the hints' notes; with
    # --verbose a line per finding, else a run of identical findings (the
    # document's groups) is one line that says what it covers.
    shown_file = path.replace("\\", "\\x5c").replace("\n", "\\x0a")
    gcc = re.compile(r"^" + re.escape(shown_file) + r":(?:(\d+):)? (error|note): (.*) \[([^\]\s]+)\]$")
    runs = {g["first"]: g for g in doc["groups"]}
    condensed = []
    k = 0
    while k < len(expected):
        condensed.append(expected[k])
        k += runs[k]["count"] if k in runs else 1
    for verbose, want in (([], condensed), (["--verbose"], expected)):
        r = run(["--format", "gcc", "--catalogue", catalogue, path] + verbose, fixtures[0])
        parsed = [gcc.match(l) for l in r.stdout.decode().splitlines()]
        assert all(parsed), "every line is FILE:LINE: KIND: MESSAGE [CODE]"
        errors = [m for m in parsed if m.group(2) == "error"]
        assert [(m.group(4), int(m.group(1)) if m.group(1) else None) for m in errors] == want
        assert len([m for m in parsed if m.group(2) == "note"]) == len(doc["hints"])
        if not verbose:
            said = [re.search(r" \((\d+) alike on lines (\d+)-(\d+)", m.group(3)) for m in errors]
            assert [(int(x.group(1)), int(x.group(2)), int(x.group(3))) for x in said if x] == \
                [(g["count"], g["first_line"], g["last_line"]) for g in doc["groups"]]
    if name == "thrust-run":
        assert [(g["code"], g["count"], g["first_line"], g["last_line"]) for g in doc["groups"]] == \
            [("Error401", 6, 4, 9)]
        # The text report condenses the run the same way, and --verbose lists each one.
        text = run(["--catalogue", catalogue, path], fixtures[0]).stdout.decode()
        assert text.count("Error401 on line") == 1
        assert "(and 5 more alike on lines 4-9, measured " in text
        text = run(["--verbose", "--catalogue", catalogue, path], fixtures[0]).stdout.decode()
        assert text.count("Error401 on line") == 6

    # github: ::error file=...,line=...,title=CODE::MESSAGE with its escapes.
    command = re.compile(r"^::(error|notice) ([^:]*)::(.*)$")
    unescape = lambda s: s.replace("%2C", ",").replace("%3A", ":").replace("%0A", "\n").replace("%0D", "\r") \
        .replace("%25", "%")
    errors = []
    for line in output(tmp, catalogue, "github", [path]).splitlines():
        m = command.match(line)
        assert m, line
        props = dict(p.split("=", 1) for p in m.group(2).split(","))
        assert unescape(props["file"]) == path
        if m.group(1) == "error":
            errors.append((unescape(props["title"]), int(props["line"]) if "line" in props else None))
    assert errors == expected

    # SARIF 2.1.0: one run, the rules, one result per finding.
    log = json.loads(output(tmp, catalogue, "sarif", [path]))
    check_sarif(log)
    results = log["runs"][0]["results"]
    assert [(r["ruleId"], r["locations"][0]["physicalLocation"].get("region", {}).get("startLine"))
            for r in results] == expected
    for r, f in zip(results, doc["findings"]):
        assert r["properties"]["measured"] == f["measured"]
        assert r["properties"]["limit"] == f["limit"]
        assert r["properties"]["margin"] == f["margin"]
        assert r["message"]["text"] == f["message"]

    # JUnit: a testsuite, a testcase per check group, a failure per finding.
    root = ET.fromstring(output(tmp, catalogue, "junit", [path]))
    assert root.tag == "testsuites"
    [suite] = root.findall("testsuite")
    assert suite.get("name") == path
    failures = []
    for case in suite.findall("testcase"):
        for f in case.findall("failure"):
            m = re.search(r" on (?:line (\d+)|no line): ", f.text)
            failures.append((f.get("type"), int(m.group(1)) if m.group(1) else None))
    assert sorted(failures, key=str) == sorted(expected, key=str)
    assert int(suite.get("failures")) == len({c for c in suite.findall("testcase") if c.find("failure") is not None})
    assert int(suite.get("tests")) == len(suite.findall("testcase"))

    # summary: the verdict, the counts and the provenance, no checks.
    [summary] = [json.loads(l) for l in output(tmp, catalogue, "summary", [path]).splitlines()]
    assert "checks" not in summary and "findings" not in summary
    assert summary["counts"]["findings"] == len(expected)
    assert summary["verdict"] == doc["verdict"]
    assert summary["provenance"]["solution"]["sha256"] == doc["provenance"]["solution"]["sha256"]


def check_sarif(log):
    """The structural rules of SARIF 2.1.0 that a reader relies on."""
    assert log["version"] == "2.1.0"
    assert log["$schema"].endswith("sarif-2.1.0.json")
    assert len(log["runs"]) == 1
    run = log["runs"][0]
    driver = run["tool"]["driver"]
    assert driver["name"] == "vestra-report"
    ids = [r["id"] for r in driver["rules"]]
    assert len(ids) == len(set(ids)), "one rule per message code"
    for rule in driver["rules"]:
        assert rule["shortDescription"]["text"]
    for r in run["results"]:
        assert ids[r["ruleIndex"]] == r["ruleId"]
        assert r["level"] == "error"
        assert r["message"]["text"]
        loc = r["locations"][0]["physicalLocation"]
        assert re.fullmatch(r"[A-Za-z0-9\-._~/%]+", loc["artifactLocation"]["uri"])
        if "region" in loc:
            assert isinstance(loc["region"]["startLine"], int) and loc["region"]["startLine"] >= 1
        for key in ("measured", "limit", "margin"):
            assert key in r["properties"]


def test_a_run_over_several_solutions_is_one_log_and_one_suite_each(fixtures):
    tmp, catalogue, files = fixtures
    paths = list(files.values())
    docs = documents(tmp, catalogue, paths)
    log = json.loads(output(tmp, catalogue, "sarif", paths))
    check_sarif(log)
    assert [(r["ruleId"], r["properties"]["solution"]) for r in log["runs"][0]["results"]] == \
        [(f["code"], d["solution"]) for d in docs for f in d["findings"]]
    root = ET.fromstring(output(tmp, catalogue, "junit", paths))
    assert [s.get("name") for s in root.findall("testsuite")] == [d["solution"] for d in docs]
    summaries = [json.loads(l) for l in output(tmp, catalogue, "summary", paths).splitlines()]
    assert [s["solution"] for s in summaries] == [d["solution"] for d in docs]
    gcc = run(["--format", "gcc", "--verbose", "--catalogue", catalogue] + paths, tmp).stdout.decode().splitlines()
    assert sum(1 for l in gcc if ": error: " in l) == sum(len(d["findings"]) for d in docs)


def test_the_summary_of_a_large_broken_solution_stays_small(tmp_path):
    d = tmp_path / "large"
    subprocess.run([SAMPLE, "--scenario", "large", "--ships", "4", "--years", "8", "--seed", "2", "--out", str(d)],
                   check=True, capture_output=True)
    lines = (d / "Result.txt").read_text().split("\n")
    # Every tenth line loses a field, every seventh gets a far-off epoch: many findings of many codes.
    for k in range(3, len(lines), 10):
        lines[k] = " ".join(lines[k].split(" ")[:-1])
    for k in range(5, len(lines), 7):
        parts = lines[k].split(" ")
        if len(parts) > 2:
            parts[2] = "1e9"
            lines[k] = " ".join(parts)
    (d / "Result.txt").write_text("\n".join(lines))
    [doc] = documents(d, str(d / "VESTRA_Asteroids_Data.txt"), ["Result.txt"])
    assert len(doc["findings"]) > 100
    r = run(["--format", "summary", "Result.txt"], d)
    assert r.returncode == 1
    assert len(r.stdout) <= 4096
    summary = json.loads(r.stdout)
    assert summary["counts"]["findings"] == len(doc["findings"])


def test_the_summary_stays_small_whatever_the_files_are_called(fixtures, tmp_path):
    """Names that grow when escaped (control characters) are cut by their escaped size."""
    _, catalogue, files = fixtures
    d = tmp_path
    for k in range(6):
        d = d / ("\x01" * 200 + str(k))
    d.mkdir(parents=True)
    (d / "Result.txt").write_bytes(open(files["off-the-asteroid"], "rb").read())
    r = run(["--format", "summary", "--catalogue", catalogue, str(d / "Result.txt")], tmp_path)
    assert r.returncode == 1
    assert len(r.stdout) <= 4096
    summary = json.loads(r.stdout)
    assert summary["solution"].endswith("...")
    assert summary["counts"]["findings"] >= 1


@pytest.mark.parametrize("args", [
    ["--format", "yaml"],
    ["--format", "gcc", "--format", "sarif"],
    ["--json", "--format", "junit"],
    ["--format", "html"],
])
def test_a_format_the_run_cannot_write_is_a_usage_error(tmp_path, args):
    r = run(args, tmp_path)
    assert r.returncode == 2
    assert r.stdout == b""
