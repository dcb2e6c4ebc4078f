"""Hostile uploads are normal uploads: a binary file, an empty one, NULs, a
single line of nearly 64 MiB (the default limit) and a million failing lines
each get a verdict, the service stays up, and another team's file is verified
meanwhile, before the hostile team's later files: teams take turns."""

from __future__ import annotations

import pathlib
import random

import pytest

from serve_support import Client, Service, make_sample

RNG = random.Random(7)
HOSTILE = {
    "binary": bytes(RNG.randrange(256) for _ in range(100000)),
    "empty": b"",
    "nuls": b"1 0 \0\0\0 60000.0\n\0\n" * 100,
    "one 64 MiB line": b"7" * (64 * 1024 * 1024 - 64),
    "a million failing lines": b"x y z\n" * 1000000,
}


@pytest.fixture(scope="module")
def sample(tmp_path_factory) -> pathlib.Path:
    return make_sample(tmp_path_factory.mktemp("mining"), ["--scenario", "mining", "--seed", "3"])


def test_every_hostile_file_gets_a_verdict_and_others_are_served(sample, tmp_path):
    with Service(tmp_path, sample / "VESTRA_Asteroids_Data.txt", ["hostile", "fair"]) as s:
        s.start("--workers", "1", "--quota", "none")
        hostile = s.client("hostile")
        # The worker held still while everything arrives, so that the order of the queue alone decides.
        ids = {}
        with s.held_workers():
            for name, data in HOSTILE.items():
                r = hostile.upload(data, content_type="application/octet-stream")
                assert r.status == 202, (name, r.body)
                ids[name] = r.json()["id"]
            fair = s.client("fair").upload((sample / "Result.txt").read_bytes()).json()["id"]
        assert s.client("fair").wait_done(fair)["valid"] is True
        for name, sid in ids.items():
            done = hostile.wait_done(sid, timeout=120)
            assert done["status"] == "done", name
            assert done["valid"] is False and done["verdict"]["code"].startswith("Error"), name
        assert Client(s.port).get("/healthz").status == 200
        assert hostile.get(f"/api/v1/submissions/{ids['nuls']}/file").body == HOSTILE["nuls"]
        # Teams take turns: the fair team's file comes second, not behind every hostile one.
        order = [sid for (sid,) in s.database().execute("SELECT submission_id FROM verdicts ORDER BY id")]
        assert order == [ids["binary"], fair] + list(ids.values())[1:]
