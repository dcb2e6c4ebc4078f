"""The service on several hosts, played on one: the API process (no local
workers) and worker processes started with vestra-serve worker, each its own
process as on a host of its own, sharing one PostgreSQL database. Every verdict
is committed once, by the worker that holds the claim; the faults a cluster
meets — a worker killed, a worker stalled past its lease, the database
restarted, a database that cannot be reached — lose nothing acknowledged."""

from __future__ import annotations

import concurrent.futures
import os
import pathlib
import random
import re
import signal
import subprocess
import threading
import time
from typing import List

import pytest

from serve_support import (BACKEND, CATALOGUE_NAME, PG_ENV, SERVE, SERVE_FAULTS, Service, free_port, make_sample,
                           postgres, sha256)

VERIFY = os.environ.get("VESTRA_VERIFY", str(pathlib.Path(SERVE).parent / "vestra-verify"))

pytestmark = pytest.mark.skipif(BACKEND != "postgresql", reason="workers on other hosts share a PostgreSQL store")

LEASE = "3"  # seconds: short, so that the faults' tests wait little, and renewed (every second) in time on a loaded machine
STARTED: List["Workers"] = []


@pytest.fixture(autouse=True)
def no_worker_outlives_its_test():
    yield
    while STARTED:
        STARTED.pop().stop()


class Workers:
    """vestra-serve worker in a session of its own (a host: killing the session kills all of it)."""

    def __init__(self, service: Service, log: pathlib.Path, *args: str, exe: str = SERVE):
        self.log = log
        self.process = subprocess.Popen([exe, "worker", *service.where, "--lease", LEASE, *args],
                                        stdout=subprocess.PIPE, stderr=open(log, "ab"), text=True,
                                        start_new_session=True)
        STARTED.append(self)
        line = self.process.stdout.readline()
        assert "workers verifying" in line, f"{line!r} {log.read_text()}"

    def children(self) -> List[int]:
        out = []
        for p in pathlib.Path("/proc").iterdir():
            if p.name.isdigit():
                try:
                    if int((p / "stat").read_text().rsplit(")", 1)[1].split()[1]) == self.process.pid:
                        out.append(int(p.name))
                except (OSError, ValueError, IndexError):
                    pass
        return out

    def kill_host(self) -> None:
        os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait(timeout=30)

    def stop(self) -> None:
        if self.process.stdout.closed:
            return
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.kill_host()
        self.process.stdout.close()


def owner_pid(owner: str) -> int:
    return int(re.fullmatch(r"pid:(\d+)@.*", owner).group(1))


def wait_for(what, timeout: float = 30):
    end = time.monotonic() + timeout
    while True:
        value = what()
        if value:
            return value
        assert time.monotonic() < end, "gave up waiting"
        time.sleep(0.05)


@pytest.fixture(scope="module")
def sample(tmp_path_factory) -> pathlib.Path:
    return make_sample(tmp_path_factory.mktemp("mining"), ["--scenario", "mining", "--seed", "3"])


@pytest.fixture(scope="module")
def catalogue(sample) -> pathlib.Path:
    return sample / CATALOGUE_NAME


@pytest.fixture(scope="module")
def solution(sample) -> bytes:
    return (sample / "Result.txt").read_bytes()


def mixed_texts(solution: bytes, count: int) -> List[bytes]:
    """Distinct files, one in three the valid solution with trailing blanks, the others a seeded edit of
    one character: a number made wrong, a field broken, or a line cut short."""
    rng = random.Random(11)
    lines = solution.split(b"\n")
    out = []
    for k in range(count):
        if k % 3 == 0:
            out.append(solution + b" " * (k + 1))
            continue
        edited = list(lines)
        n = rng.randrange(len(edited))
        while not edited[n].strip():
            n = rng.randrange(len(edited))
        at = rng.randrange(len(edited[n]))
        edited[n] = edited[n][:at] + rng.choice([b"x", b"9", b"-", b"", b" 1"]) + edited[n][at + 1:]
        out.append(b"\n".join(edited) + b" " * (k + 1))
    return out


def verify(folder: pathlib.Path, catalogue: pathlib.Path) -> subprocess.CompletedProcess:
    (folder / CATALOGUE_NAME).symlink_to(catalogue)
    return subprocess.run([VERIFY], cwd=folder, capture_output=True, text=True, timeout=120)


def test_three_workers_verify_two_hundred_submissions_once_each_and_right(solution, catalogue, tmp_path):
    files = []
    for k, text in enumerate(mixed_texts(solution, 200)):
        d = tmp_path / f"s{k}"
        d.mkdir()
        (d / "Result.txt").write_bytes(text)
        files.append(d)
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        expected = list(pool.map(lambda d: verify(d, catalogue), files))
    valid = sum(e.returncode == 0 for e in expected)
    assert 60 <= valid < 200, f"{valid} valid: valid and invalid files both"

    teams = ["a", "b", "c", "d"]
    with Service(tmp_path / "serve", catalogue, teams) as s:
        s.start("--workers", "0", "--quota", "none")
        hosts = [Workers(s, tmp_path / f"worker{k}.log") for k in range(3)]
        try:
            def upload(k: int) -> int:
                r = s.client(teams[k % 4]).upload((files[k] / "Result.txt").read_bytes())
                assert r.status == 202, r.body
                return r.json()["id"]
            with concurrent.futures.ThreadPoolExecutor(8) as pool:
                ids = list(pool.map(upload, range(200)))
            done = [s.client(teams[k % 4]).wait_done(sid, timeout=120) for k, sid in enumerate(ids)]
        finally:
            for h in hosts:
                h.stop()
        for doc, e in zip(done, expected):
            assert doc["status"] == "done"
            assert doc["verdict"]["message"] + "\n" == e.stdout
            assert doc["verdict"]["exit_status"] == e.returncode
        db = s.database()
        assert db.execute("SELECT count(*), count(DISTINCT submission_id) FROM verdicts").fetchone() == (200, 200)
        assert db.execute("SELECT min(attempts), max(attempts) FROM submissions").fetchone() == (1, 1)
        per_worker = dict(db.execute("SELECT worker, count(*) FROM verdicts GROUP BY worker").fetchall())
        assert len(per_worker) == 3 and all(n > 0 for n in per_worker.values()), per_worker


def test_a_worker_killed_mid_verification_is_replaced_after_its_lease(catalogue, solution, tmp_path):
    with Service(tmp_path, catalogue, ["a"]) as s:
        s.start("--workers", "0")
        first = Workers(s, tmp_path / "first.log", exe=SERVE_FAULTS)
        sid = s.client("a").upload(solution + b"\nVESTRA-FAULT-SLOW").json()["id"]
        db = s.database()
        owner = wait_for(lambda: db.execute(f"SELECT lease_owner FROM queue WHERE submission_id = {sid} "
                                            "AND lease_owner IS NOT NULL").fetchone())[0]
        first.kill_host()
        second = Workers(s, tmp_path / "second.log", exe=SERVE_FAULTS)
        try:
            doc = s.client("a").wait_done(sid)
        finally:
            second.stop()
        assert doc["status"] == "done" and doc["attempts"] == 2
        rows = db.execute(f"SELECT worker FROM verdicts WHERE submission_id = {sid}").fetchall()
        assert len(rows) == 1 and rows[0][0] != owner


def test_a_worker_stalled_past_its_lease_discards_its_late_result(catalogue, solution, tmp_path):
    with Service(tmp_path, catalogue, ["a"]) as s:
        s.start("--workers", "0")
        hosts = [Workers(s, tmp_path / f"worker{k}.log", exe=SERVE_FAULTS) for k in range(2)]
        try:
            sid = s.client("a").upload(solution + b"\nVESTRA-FAULT-SLOW").json()["id"]
            db = s.database()
            owner = wait_for(lambda: db.execute(f"SELECT lease_owner FROM queue WHERE submission_id = {sid} "
                                                "AND lease_owner IS NOT NULL").fetchone())[0]
            stalled = owner_pid(owner)
            os.kill(stalled, signal.SIGSTOP)
            try:
                doc = s.client("a").wait_done(sid)
            finally:
                os.kill(stalled, signal.SIGCONT)
            host = next(h for h in hosts if stalled in h.children())
            wait_for(lambda: "this result is discarded" in host.log.read_text())
        finally:
            for h in hosts:
                h.stop()
        rows = db.execute(f"SELECT worker FROM verdicts WHERE submission_id = {sid}").fetchall()
        assert len(rows) == 1 and rows[0][0] != owner
        assert doc["status"] == "done" and doc["attempts"] == 2


def test_a_database_restart_answers_503_meanwhile_and_loses_nothing_acknowledged(catalogue, solution, tmp_path):
    with Service(tmp_path, catalogue, ["a", "b"]) as s:
        s.start("--workers", "0", "--quota", "none")
        host = Workers(s, tmp_path / "worker.log")
        try:
            acknowledged = {}
            statuses = []
            stop = threading.Event()

            def upload(team: str) -> None:
                for k in range(400):
                    if stop.is_set():
                        return
                    data = solution + f"\n{team}{k}".encode()
                    try:
                        r = s.client(team).upload(data, timeout=10)
                    except OSError:
                        statuses.append("refused")
                        continue
                    statuses.append(r.status)
                    if r.status == 202:
                        acknowledged[r.json()["id"]] = sha256(data)
                    time.sleep(0.01)

            threads = [threading.Thread(target=upload, args=(t,)) for t in ("a", "b")]
            for t in threads:
                t.start()
            try:
                wait_for(lambda: len(acknowledged) >= 10)
                postgres().stop("fast")
                time.sleep(1.5)
                during = list(statuses[-5:])
                postgres().start()
                wait_for(lambda: statuses[-3:] == [202, 202, 202])
            finally:
                stop.set()
                for t in threads:
                    t.join()
            assert 503 in statuses and set(during) == {503}, during
            assert set(statuses) <= {202, 503}
            for sid in acknowledged:
                doc = s.admin_client().wait_done(sid, timeout=60)
                assert doc["status"] == "done" and doc["sha256"] == acknowledged[sid]
            stored = dict(s.database().execute("SELECT submission_id, encode(sha256(bytes), 'hex') FROM files").fetchall())
            assert {k: stored[k] for k in acknowledged} == acknowledged
        finally:
            host.stop()
        log = host.log.read_text()
        assert "; trying again in" in log, "the worker logs what it waits for"


def test_a_worker_that_cannot_reach_the_database_backs_off_then_gives_up(tmp_path):
    url = f"postgresql://postgres@127.0.0.1:{free_port()}/nowhere?connect_timeout=2"
    t0 = time.monotonic()
    r = subprocess.run([SERVE, "worker", "--db", url, "--retry-for", "2"], capture_output=True, text=True, timeout=60)
    assert r.returncode == 3
    pauses = [float(x) for x in re.findall(r"trying again in ([\d.]+) s", r.stderr)]
    assert pauses[:3] == [0.25, 0.5, 1.0] and r.stderr.rstrip().endswith("giving up")
    assert time.monotonic() - t0 < 10
    assert "nowhere" not in r.stderr or "password" not in r.stderr


def test_an_upload_is_announced_to_listening_workers(catalogue, solution, tmp_path):
    with Service(tmp_path, catalogue, ["a"]) as s:
        s.start("--workers", "0")
        server = postgres()
        listener = subprocess.Popen([str(server.psql_path), "-X", "-h", "127.0.0.1", "-p", str(server.port), "-U",
                                     "postgres", "-d", s.url.rsplit("/", 1)[1], "-c", "LISTEN vestra_queue",
                                     "-c", "SELECT pg_sleep(2)", "-c", "SELECT 1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=PG_ENV)
        time.sleep(0.5)
        assert s.client("a").upload(solution).status == 202
        out, _ = listener.communicate(timeout=30)
        assert 'Asynchronous notification "vestra_queue" received' in out, out
