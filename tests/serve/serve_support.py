"""A vestra-serve for a test: its own data folder, teams and server process on a
free port of 127.0.0.1, and a small HTTP client (http.client) to talk to it.

ctest gives the executables' paths in the environment (VESTRA_SERVE,
VESTRA_SERVE_FAULTS, VESTRA_SAMPLE, VESTRA_VERIFY, VESTRA_REPORT); run by hand
the tests look for them in build/ of the source tree.
"""

from __future__ import annotations

import dataclasses
import hashlib
import http.client
import json
import os
import pathlib
import re
import signal
import sqlite3
import subprocess
import time
from typing import Dict, List, Optional, Tuple

SOURCE_DIR = pathlib.Path(os.environ.get("VESTRA_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
BINARY_DIR = pathlib.Path(os.environ.get("VESTRA_BINARY_DIR", SOURCE_DIR / "build"))
SERVE = os.environ.get("VESTRA_SERVE", str(BINARY_DIR / "vestra-serve"))
SERVE_FAULTS = os.environ.get("VESTRA_SERVE_FAULTS", str(BINARY_DIR / "tests" / "serve" / "vestra-serve-faults"))
SAMPLE = os.environ.get("VESTRA_SAMPLE", str(BINARY_DIR / "vestra-sample"))
CATALOGUE_NAME = "VESTRA_Asteroids_Data.txt"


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


class Service:
    """A store made with vestra-serve init, teams, and its server when started."""

    def __init__(self, folder: pathlib.Path, catalogue: pathlib.Path, teams: List[str] = (), exe: str = SERVE,
                 name: str = "test competition"):
        self.exe = exe
        self.data = folder / "data"
        out = self.cli("init", "--data", str(self.data), "--catalogue", str(catalogue), "--name", name).stdout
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
        token = self.cli("team", "add", name, "--data", str(self.data)).stdout.strip()
        assert re.fullmatch(r"vst_[0-9a-f]{64}", token)
        return token

    def start(self, *args: str) -> "Service":
        """Runs the server on a free port; returns once it listens."""
        self.process = subprocess.Popen([self.exe, "run", "--data", str(self.data), "--listen", "127.0.0.1:0", *args],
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

    def database(self) -> sqlite3.Connection:
        return sqlite3.connect(f"file:{self.data / 'vestra-serve.sqlite'}?mode=ro", uri=True)

    def stored_files(self) -> List[str]:
        return sorted(p.name for p in (self.data / "files").iterdir())

    def __enter__(self) -> "Service":
        return self

    def __exit__(self, *exc) -> None:
        self.stop()

