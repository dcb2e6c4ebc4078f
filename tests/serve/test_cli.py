"""The organiser's commands on a real store: init, teams, the schema guard,
rejudge after the catalogue changed (dry run, then appended verdicts) and the
exports."""

from __future__ import annotations

import csv
import io
import json
import pathlib
import sqlite3
import stat
import subprocess

import pytest

from serve_support import BACKEND, SERVE, Service, make_sample


@pytest.fixture(scope="module")
def samples(tmp_path_factory):
    return {name: make_sample(tmp_path_factory.mktemp(name), args) for name, args in {
        "mining": ["--scenario", "mining", "--seed", "3"],
        "other": ["--scenario", "mining", "--seed", "11"],
    }.items()}


@pytest.mark.skipif(BACKEND != "sqlite", reason="the embedded store's own files")
def test_the_store_keeps_no_token_in_the_clear_and_only_its_owner_reads_it(samples, tmp_path):
    s = Service(tmp_path, samples["mining"] / "VESTRA_Asteroids_Data.txt", ["alpha"])
    database = (s.data / "vestra-serve.sqlite").read_bytes()
    assert s.admin.encode() not in database and s.tokens["alpha"].encode() not in database
    for p in [s.data, s.data / "files", s.data / "catalogues", s.data / "vestra-serve.sqlite"]:
        assert stat.S_IMODE(p.stat().st_mode) & 0o077 == 0, p
    again = s.cli("init", *s.where, "--catalogue", str(samples["mining"] / "VESTRA_Asteroids_Data.txt"),
                  check=False)
    assert again.returncode == 3 and "a store exists" in again.stderr
    twice = s.cli("team", "add", "alpha", *s.where, check=False)
    assert twice.returncode == 1 and "exists already" in twice.stderr


@pytest.mark.skipif(BACKEND != "sqlite", reason="the embedded store's own files")
def test_a_store_newer_than_the_program_is_refused(samples, tmp_path):
    s = Service(tmp_path, samples["mining"] / "VESTRA_Asteroids_Data.txt")
    with sqlite3.connect(s.data / "vestra-serve.sqlite") as db:
        db.execute("UPDATE schema_version SET version = 99")
    r = s.cli("team", "list", *s.where, check=False)
    assert r.returncode == 3
    assert "schema version 99, newer than this vestra-serve's (2)" in r.stderr


def test_rejudge_after_a_new_catalogue_appends_verdicts_and_keeps_the_old(samples, tmp_path):
    s = Service(tmp_path, samples["mining"] / "VESTRA_Asteroids_Data.txt", ["alpha", "beta"])
    solution = (samples["mining"] / "Result.txt").read_bytes()
    with s:
        s.start("--workers", "1", "--quota", "none")
        ids = [s.client("alpha").upload(solution).json()["id"], s.client("beta").upload(b"bad\n").json()["id"]]
        for sid in ids:
            s.admin_client().wait_done(sid)
    new_catalogue = str(samples["other"] / "VESTRA_Asteroids_Data.txt")

    dry = s.cli("rejudge", *s.where, "--dry-run", "--catalogue", new_catalogue).stdout
    # The valid file meets other asteroids now: its verdict, score and rank change; the broken one's do not.
    changed = [line for line in dry.splitlines() if line.startswith("submission ")]
    assert len(changed) == 1 and changed[0].startswith(f"submission {ids[0]} (team alpha): valid (score ")
    assert "rank 1) -> " in changed[0] and changed[0].endswith("unranked)")
    assert "2 submissions verified again, 1 changed (dry run: nothing written)" in dry
    assert s.database().execute("SELECT count(*) FROM verdicts").fetchone() == (2,)

    real = s.cli("rejudge", *s.where, "--catalogue", new_catalogue).stdout
    assert "2 submissions verified again, 1 changed\n" in real
    rows = s.database().execute("SELECT submission_id, valid, catalogue_sha256 FROM verdicts ORDER BY id").fetchall()
    assert len(rows) == 4 and rows[0][:2] == (ids[0], 1) and rows[2][:2] == (ids[0], 0)
    assert rows[0][2] != rows[2][2]
    # Nothing left to do once every verdict is of this version and catalogue.
    assert "0 submissions verified again" in s.cli("rejudge", *s.where, "--dry-run").stdout

    exported = json.loads(s.cli("export", *s.where, "--format", "json").stdout)
    assert exported["leaderboard"] == []
    first = next(x for x in exported["submissions"] if x["id"] == ids[0])
    assert [v["valid"] for v in first["verdicts"]] == [True, False]
    table = list(csv.DictReader(io.StringIO(s.cli("export", *s.where, "--format", "csv").stdout)))
    assert [(int(r["id"]), r["team"], r["valid"]) for r in table] == [(ids[0], "alpha", "false"), (ids[1], "beta", "false")]


def test_the_csv_export_does_not_turn_a_team_name_into_a_formula(samples, tmp_path):
    s = Service(tmp_path, samples["mining"] / "VESTRA_Asteroids_Data.txt", ["=HYPERLINK(\"x\")"])
    with s:
        s.start("--workers", "1")
        s.admin_client().wait_done(s.client("=HYPERLINK(\"x\")").upload(b"x\n").json()["id"])
    row = next(csv.DictReader(io.StringIO(s.cli("export", *s.where, "--format", "csv").stdout)))
    assert row["team"] == "'=HYPERLINK(\"x\")"


@pytest.mark.parametrize("args, status, message", [
    (["--db", "/srv/vestra"], 3, "--db is sqlite:DIR or a postgresql:// URL"),
    (["--db", "sqlite:"], 3, "--db is sqlite:DIR or a postgresql:// URL"),
    (["--data", "/srv/a", "--db", "sqlite:/srv/b"], 2, "excludes"),
    ([], 2, "the store is named by --data DIR or --db LOCATION"),
])
def test_the_store_is_named_once_and_in_a_known_form(args, status, message):
    r = subprocess.run([SERVE, "team", "list", *args], capture_output=True, text=True, timeout=60)
    assert r.returncode == status and message in r.stderr, r.stderr


def test_a_store_named_by_its_sqlite_location_is_the_data_folder(samples, tmp_path):
    s = Service(tmp_path, samples["mining"] / "VESTRA_Asteroids_Data.txt", ["alpha"])
    location = ["--db", s.url] if BACKEND == "postgresql" else ["--db", f"sqlite:{s.data}"]
    assert s.cli("team", "list", *location).stdout.startswith("alpha\tenabled\t")
