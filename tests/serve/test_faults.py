"""Faults: a submission that kills its worker or hangs it, the server killed
with SIGKILL while it verifies and receives, and the data folder's disk full.
The worker faults come from vestra-serve-faults, a build of the service for
these tests only, whose workers end (VESTRA-FAULT-CRASH) or stop
(VESTRA-FAULT-HANG) on a file that holds those words."""

from __future__ import annotations

import os
import pathlib
import signal
import subprocess
import threading
import time

import pytest

from serve_support import BACKEND, SERVE_FAULTS, Client, Service, make_sample, processes_of, sha256


@pytest.fixture(scope="module")
def sample(tmp_path_factory) -> pathlib.Path:
    return make_sample(tmp_path_factory.mktemp("mining"), ["--scenario", "mining", "--seed", "3"])


@pytest.fixture(scope="module")
def solution(sample) -> bytes:
    return (sample / "Result.txt").read_bytes()




@pytest.mark.parametrize("fault, args, reason", [
    ("VESTRA-FAULT-CRASH", ["--attempts", "3"], "killed by signal 6 (SIGABRT)"),
    ("VESTRA-FAULT-HANG", ["--attempts", "2", "--time-limit", "0.5"], "took longer than the limit"),
])
def test_a_submission_that_breaks_its_worker_ends_as_error(sample, solution, tmp_path, fault, args, reason):
    with Service(tmp_path, sample / "VESTRA_Asteroids_Data.txt", ["bad", "good"], exe=SERVE_FAULTS) as s:
        s.start("--workers", "2", "--quota", "none", *args)
        bad = s.client("bad").upload(solution + b"\n" + fault.encode()).json()["id"]
        good = [s.client("good").upload(solution + b" " * k).json()["id"] for k in range(6)]
        ended = s.client("bad").wait_done(bad, timeout=60)
        assert ended["status"] == "error"
        assert ended["attempts"] == int(args[1])
        assert reason in ended["error"] and f"given up after {args[1]} attempts" in ended["error"]
        for sid in good:
            assert s.client("good").wait_done(sid)["valid"] is True
        assert Client(s.port).get("/healthz").status == 200
        # The workers that died were replaced: the pool verifies still.
        late = s.client("good").upload(solution + b" " * 9).json()["id"]
        assert s.client("good").wait_done(late)["status"] == "done"


@pytest.mark.skipif(BACKEND != "sqlite", reason="the embedded store's own files")
def test_a_server_killed_mid_run_keeps_every_accepted_upload(sample, solution, tmp_path):
    s = Service(tmp_path, sample / "VESTRA_Asteroids_Data.txt", ["a", "b", "c", "d"])
    s.start("--workers", "3", "--quota", "none")
    accepted = {}  # id -> sha256
    lock = threading.Lock()
    stop = threading.Event()

    def upload(team: str, offset: int) -> None:
        for k in range(40):
            if stop.is_set():
                return
            text = solution + b" " * (offset + k)
            try:
                r = s.client(team).upload(text, timeout=10)
            except OSError:
                return
            if r.status == 202:
                with lock:
                    accepted[r.json()["id"]] = sha256(text)

    threads = [threading.Thread(target=upload, args=(t, 100 * n)) for n, t in enumerate("abcd")]
    for t in threads:
        t.start()
    while len(accepted) < 30:
        time.sleep(0.01)
    s.process.send_signal(signal.SIGKILL)
    s.process.wait()
    stop.set()
    for t in threads:
        t.join()
    s.process.stdout.close()
    s.process = None
    # The workers go with the server.
    deadline = time.monotonic() + 5
    while processes_of(s.marker) and time.monotonic() < deadline:
        time.sleep(0.05)
    assert processes_of(s.marker) == []

    with s:
        s.start("--workers", "3", "--quota", "none")
        admin = s.admin_client()
        for sid, digest in accepted.items():
            done = admin.wait_done(sid)
            assert done["status"] == "done" and done["sha256"] == digest
            assert sha256(admin.get(f"/api/v1/submissions/{sid}/file").body) == digest
        listed = admin.get("/api/v1/submissions").json()["submissions"]
        for sub in listed:  # accepted or not, nothing is half there
            assert admin.wait_done(sub["id"])["status"] == "done"
            assert sha256((s.data / "files" / str(sub["id"])).read_bytes()) == sub["sha256"]
        assert s.stored_files() == sorted(str(sub["id"]) for sub in listed)
        assert list((s.data / "incoming").iterdir()) == []
    db = s.database()
    assert db.execute("PRAGMA integrity_check").fetchall() == [("ok",)]
    verdicts = db.execute("SELECT submission_id, count(*) FROM verdicts GROUP BY submission_id").fetchall()
    assert all(n == 1 for _, n in verdicts) and len(verdicts) == len(listed)


@pytest.mark.skipif(BACKEND != "sqlite", reason="the embedded store's own files")
def test_a_full_disk_stores_nothing_and_the_service_recovers(sample, solution, tmp_path):
    mount = tmp_path / "small"
    mount.mkdir()
    r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=24m", "tmpfs", str(mount)], capture_output=True)
    if r.returncode != 0:
        pytest.skip("a tmpfs cannot be mounted here (not root?): " + r.stderr.decode())
    try:
        with Service(mount, sample / "VESTRA_Asteroids_Data.txt", ["a"]) as s:
            s.start("--workers", "1", "--quota", "none")
            first = s.client("a").upload(solution).json()["id"]
            s.client("a").wait_done(first)
            filler = mount / "filler"
            st = os.statvfs(mount)
            with open(filler, "wb") as f:
                f.write(b"\0" * (st.f_bavail * st.f_frsize - 64 * 1024))
            before = s.stored_files()
            big = solution * 8
            refused = s.client("a").upload(big)
            assert refused.status == 507, refused.body
            assert refused.json()["error"] == "insufficient_storage"
            assert "full" in refused.json()["message"]
            assert s.stored_files() == before and list((s.data / "incoming").iterdir()) == []
            assert Client(s.port).get("/healthz").status == 200
            filler.unlink()
            again = s.client("a").upload(big)
            assert again.status == 202, again.body
            assert s.client("a").wait_done(again.json()["id"])["status"] == "done"
        assert s.database().execute("PRAGMA integrity_check").fetchall() == [("ok",)]
    finally:
        subprocess.run(["umount", "-l", str(mount)], capture_output=True)


def test_a_stopped_service_hands_back_what_it_verifies(sample, solution, tmp_path):
    with Service(tmp_path, sample / "VESTRA_Asteroids_Data.txt", ["a"], exe=SERVE_FAULTS) as s:
        s.start("--workers", "1", "--stop-grace", "0.3")
        done = s.client("a").upload(solution).json()["id"]
        s.client("a").wait_done(done)
        stuck = s.client("a").upload(solution + b"\nVESTRA-FAULT-HANG").json()["id"]
        while s.client("a").get(f"/api/v1/submissions/{stuck}").json()["status"] != "running":
            time.sleep(0.02)
        t0 = time.monotonic()
        assert s.stop(signal.SIGTERM) == 0
        assert time.monotonic() - t0 < 5
    rows = dict(s.database().execute("SELECT id, status FROM submissions").fetchall())
    assert rows == {done: "done", stuck: "queued"}
    assert processes_of(s.marker) == []
