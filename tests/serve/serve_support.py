"""A vestra-serve for a test: its own data folder, teams and server process on a
free port of 127.0.0.1, and a small HTTP client (http.client) to talk to it.

ctest gives the executables' paths in the environment (VESTRA_SERVE,
VESTRA_SERVE_FAULTS, VESTRA_SAMPLE, VESTRA_VERIFY, VESTRA_REPORT); run by hand
the tests look for them in build/ of the source tree.

VESTRA_SERVE_BACKEND=postgresql runs every service on PostgreSQL instead of the
embedded store: one throw-away server for the test process (initdb into a
temporary folder, as the unprivileged postgres user when run as root, on a free
port of 127.0.0.1, stopped at exit) and a database of its own for each service.
"""

from __future__ import annotations

import atexit
import contextlib
import dataclasses
import hashlib
import http.client
import json
import os
import pathlib
import re
import signal
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
from typing import Dict, List, Optional, Tuple

SOURCE_DIR = pathlib.Path(os.environ.get("VESTRA_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
BINARY_DIR = pathlib.Path(os.environ.get("VESTRA_BINARY_DIR", SOURCE_DIR / "build"))
SERVE = os.environ.get("VESTRA_SERVE", str(BINARY_DIR / "vestra-serve"))
SERVE_FAULTS = os.environ.get("VESTRA_SERVE_FAULTS", str(BINARY_DIR / "tests" / "serve" / "vestra-serve-faults"))
SAMPLE = os.environ.get("VESTRA_SAMPLE", str(BINARY_DIR / "vestra-sample"))
CATALOGUE_NAME = "VESTRA_Asteroids_Data.txt"
BACKEND = os.environ.get("VESTRA_SERVE_BACKEND", "sqlite")
PG_BIN = pathlib.Path(os.environ.get("VESTRA_PG_BIN", "/usr/lib/postgresql/15/bin"))


# PostgreSQL's programs run without the sanitizers' run-time libraries that an
# instrumented build's tests preload for the Python module.
PG_ENV = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS")}


def free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Postgres:
    """A PostgreSQL server of the test's own, started and stopped with pg_ctl."""

    def __init__(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="vestra-pg-"))
        self.root.chmod(0o755)
        self.dir = self.root / "pg"
        self.dir.mkdir()
        self.as_user = []
        if os.geteuid() == 0:  # the server refuses to run as root
            shutil.chown(self.dir, "postgres")
            self.as_user = ["runuser", "-u", "postgres", "--"]
        self.data = self.dir / "data"
        self.log = self.dir / "log"
        self.port = free_port()
        self.databases = 0
        self.psql_path = PG_BIN / "psql"
        self._run(PG_BIN / "initdb", "-D", self.data, "-A", "trust", "-U", "postgres", "-E", "UTF8", "--no-sync")
        self.start()

    def _run(self, *args, check=True) -> subprocess.CompletedProcess:
        r = subprocess.run([*self.as_user, *map(str, args)], capture_output=True, text=True, timeout=120, env=PG_ENV)
        if check:
            assert r.returncode == 0, r.stdout + r.stderr
        return r

    def start(self) -> None:
        self._run(PG_BIN / "pg_ctl", "-D", self.data, "-l", self.log, "-w", "-o",
                  f"-p {self.port} -k {self.dir} -c listen_addresses=127.0.0.1", "start")

    def stop(self, mode: str = "fast") -> None:
        self._run(PG_BIN / "pg_ctl", "-D", self.data, "-m", mode, "-w", "stop", check=False)

    def new_database(self) -> str:
        """A URL of an empty database of its own."""
        self.databases += 1
        name = f"vestra_{os.getpid()}_{self.databases}"
        self.psql("postgres", f"CREATE DATABASE {name}")
        return f"postgresql://postgres@127.0.0.1:{self.port}/{name}"

    def psql(self, database: str, sql: str) -> List[List[str]]:
        r = subprocess.run([str(PG_BIN / "psql"), "-X", "-q", "-At", "-F", "\t", "-v", "ON_ERROR_STOP=1",
                            "-h", "127.0.0.1", "-p", str(self.port), "-U", "postgres", "-d", database, "-c", sql],
                           capture_output=True, text=True, timeout=60, env=PG_ENV)
        assert r.returncode == 0, r.stderr
        return [line.split("\t") for line in r.stdout.splitlines()]

    def close(self) -> None:
        self.stop("immediate")
        shutil.rmtree(self.root, ignore_errors=True)


_postgres: Optional[Postgres] = None


def postgres() -> Postgres:
    """The test process's PostgreSQL server, started on first use."""
    global _postgres
    if _postgres is None:
        _postgres = Postgres()
        atexit.register(_postgres.close)
        # A test process ended by SIGTERM (ctest's timeout) stops its server too.
        if signal.getsignal(signal.SIGTERM) is signal.SIG_DFL:
            signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    return _postgres


class PgRows:
    """Rows read with psql, numbers as numbers: enough of sqlite3's cursor for the tests."""

    def __init__(self, rows: List[List[str]]):
        self.rows = [tuple(int(v) if re.fullmatch(r"-?\d+", v) else v for v in r) for r in rows]

    def fetchone(self):
        return self.rows[0] if self.rows else None

    def fetchall(self):
        return self.rows

    def __iter__(self):
        return iter(self.rows)


class PgDatabase:
    def __init__(self, server: Postgres, name: str):
        self.server = server
        self.name = name

    def execute(self, sql: str) -> PgRows:
        return PgRows(self.server.psql(self.name, sql))


def sha256(data: bytes) -> str:
    return hashlib.sha256(data).hexdigest()


def make_sample(folder: pathlib.Path, args: List[str]) -> pathlib.Path:
    """vestra-sample's files in folder; the folder."""
    subprocess.run([SAMPLE, *args, "--out", str(folder), "--force"], check=True, capture_output=True, timeout=120)
    return folder


@dataclasses.dataclass
class Reply:
    status: int
    headers: Dict[str, str]
    body: bytes

    def json(self):
        return json.loads(self.body)


class Client:
    """One HTTP/1.1 connection per request to the server."""

    def __init__(self, port: int, token: Optional[str] = None):
        self.port = port
        self.token = token

    def request(self, method: str, path: str, body: Optional[bytes] = None, headers: Optional[Dict[str, str]] = None,
                token: Optional[str] = None, timeout: float = 60) -> Reply:
        h = dict(headers or {})
        t = token if token is not None else self.token
        if t and "Authorization" not in h:
            h["Authorization"] = "Bearer " + t
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.request(method, path, body=body, headers=h)
            r = conn.getresponse()
            return Reply(r.status, {k.lower(): v for k, v in r.getheaders()}, r.read())
        finally:
            conn.close()

    def get(self, path: str, **kw) -> Reply:
        return self.request("GET", path, **kw)

    def upload(self, data: bytes, content_type: str = "text/plain", **kw) -> Reply:
        return self.request("POST", "/api/v1/submissions", body=data, headers={"Content-Type": content_type}, **kw)

    def upload_form(self, data: bytes, filename: str = "Result.txt", field: str = "file", **kw) -> Reply:
        boundary = "vestra-test-boundary-8c1f"
        body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"{field}\"; filename=\"{filename}\"\r\n"
                f"Content-Type: text/plain\r\n\r\n").encode() + data + f"\r\n--{boundary}--\r\n".encode()
        return self.request("POST", "/api/v1/submissions", body=body,
                            headers={"Content-Type": f"multipart/form-data; boundary={boundary}"}, **kw)

    def wait_done(self, sid: int, timeout: float = 60) -> dict:
        """The submission once it has a verdict or ended as error."""
        end = time.monotonic() + timeout
        while True:
            r = self.get(f"/api/v1/submissions/{sid}")
            assert r.status == 200, r.body
            doc = r.json()
            if doc["status"] in ("done", "error"):
                return doc
            assert time.monotonic() < end, f"submission {sid} is still {doc['status']}"
            time.sleep(0.05)


def processes_of(marker) -> List[int]:
    """The pids of processes whose command line or environment names the store (a service's marker)."""
    needle = str(marker).encode() + b"\0"
    out = []
    for p in pathlib.Path("/proc").iterdir():
        if p.name.isdigit():
            try:
                if needle in (p / "cmdline").read_bytes() + (p / "environ").read_bytes():
                    out.append(int(p.name))
            except OSError:
                pass
    return out


class Service:
    """A store made with vestra-serve init, teams, and its server when started."""

    def __init__(self, folder: pathlib.Path, catalogue: pathlib.Path, teams: List[str] = (), exe: str = SERVE,
                 name: str = "test competition"):
        self.exe = exe
        folder.mkdir(parents=True, exist_ok=True)
        self.data = folder / "data"
        self.backend = BACKEND
        if self.backend == "postgresql":
            self.url = postgres().new_database()
            self.where = ["--db", self.url]
            self.marker = self.url
        else:
            self.where = ["--data", str(self.data)]
            self.marker = str(self.data)
        out = self.cli("init", *self.where, "--catalogue", str(catalogue), "--name", name).stdout
        self.admin = re.search(r"admin token \(shown once, keep it\): (vst_[0-9a-f]{64})", out).group(1)
        self.tokens: Dict[str, str] = {t: self.add_team(t) for t in teams}
        self.process: Optional[subprocess.Popen] = None
        self.port = 0
        self.log = folder / "server.log"

    def cli(self, *args: str, check: bool = True) -> subprocess.CompletedProcess:
        r = subprocess.run([self.exe, *args], capture_output=True, text=True, timeout=300)
        if check:
            assert r.returncode == 0, r.stderr
        return r

    def add_team(self, name: str) -> str:
        token = self.cli("team", "add", name, *self.where).stdout.strip()
        assert re.fullmatch(r"vst_[0-9a-f]{64}", token)
        return token

    def start(self, *args: str) -> "Service":
        """Runs the server on a free port; returns once it listens."""
        self.process = subprocess.Popen([self.exe, "run", *self.where, "--listen", "127.0.0.1:0", *args],
                                        stdout=subprocess.PIPE, stderr=open(self.log, "ab"), text=True)
        line = self.process.stdout.readline()
        m = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        assert m, f"the server did not start: {line!r} {self.log.read_text()}"
        self.port = int(m.group(1))
        return self

    def stop(self, sig: int = signal.SIGTERM) -> int:
        """Stops the server; its exit status."""
        if self.process is None:
            return 0
        self.process.send_signal(sig)
        try:
            status = self.process.wait(timeout=30)
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            self.process.stdout.close()
        self.process = None
        return status

    def client(self, team: Optional[str] = None) -> Client:
        return Client(self.port, self.tokens[team] if team else None)

    def admin_client(self) -> Client:
        return Client(self.port, self.admin)

    @contextlib.contextmanager
    def held_workers(self):
        """The service's worker processes stopped (SIGSTOP) while the block runs, so that what
        arrives meanwhile waits in the queue; continued (SIGCONT) at its end.

        A worker stopped inside a write of an SQLite store would hold its lock, and every
        upload would wait for it: the workers are let go on and stopped again until the
        store takes a write."""
        workers: List[int] = []
        deadline = time.monotonic() + 30
        while not workers and time.monotonic() < deadline:
            workers = [p for p in processes_of(self.marker) if p != self.process.pid]
            if not workers:
                time.sleep(0.05)
        assert workers, "the service started no worker"
        try:
            while True:
                for p in workers:
                    os.kill(p, signal.SIGSTOP)
                if self.backend == "postgresql" or self._store_takes_a_write():
                    break
                assert time.monotonic() < deadline, "a worker holds the store's write lock"
                for p in workers:
                    os.kill(p, signal.SIGCONT)
                time.sleep(0.02)
            yield workers
        finally:
            for p in workers:
                os.kill(p, signal.SIGCONT)

    def _store_takes_a_write(self) -> bool:
        db = sqlite3.connect(self.data / "vestra-serve.sqlite", timeout=0.2, isolation_level=None)
        try:
            db.execute("BEGIN IMMEDIATE")
            db.execute("ROLLBACK")
            return True
        except sqlite3.OperationalError:
            return False
        finally:
            db.close()

    def database(self):
        """The store's database, to read (sqlite3's connection, or psql's rows)."""
        if self.backend == "postgresql":
            return PgDatabase(postgres(), self.url.rsplit("/", 1)[1])
        return sqlite3.connect(f"file:{self.data / 'vestra-serve.sqlite'}?mode=ro", uri=True)

    def stored_files(self) -> List[str]:
        """The names (ids) of the stored files."""
        if self.backend == "postgresql":
            return sorted(str(r[0]) for r in self.database().execute("SELECT submission_id FROM files"))
        return sorted(p.name for p in (self.data / "files").iterdir())

    def __enter__(self) -> "Service":
        return self

    def __exit__(self, *exc) -> None:
        self.stop()

