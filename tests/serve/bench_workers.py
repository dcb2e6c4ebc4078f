#!/usr/bin/env python3
"""Throughput benchmark of vestra-serve's worker processes on PostgreSQL (not
a test: run by hand, figures in docs/performance.md). For each count of worker
processes (1, 2, 4 by default), a fresh database is filled with SUBMISSIONS
distinct large-sized solutions through the API (one vestra-serve run
--workers 0), then that many vestra-serve worker processes are started, each
its own process as on a host of its own, and timed from their start to the
last verdict. Every verdict is checked against vestra-verify's. The database's
share is the CPU time of the PostgreSQL server's processes (the postmaster, its
live backends and those that ended) over the same span, beside the workers'.

  tests/serve/bench_workers.py [--build build] [--submissions 200] [--workers 1 2 4]
"""

from __future__ import annotations

import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid: int, children_too: bool = False) -> float:
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12]) + (int(fields[13]) + int(fields[14]) if children_too else 0)
    return ticks / TICK


def tree_cpu(root: int) -> float:
    """CPU seconds of a process, of the children it waited for, and of its live children."""
    total = cpu_seconds(root, children_too=True)
    for p in pathlib.Path("/proc").iterdir():
        if p.name.isdigit():
            try:
                fields = (p / "stat").read_text().rsplit(")", 1)[1].split()
                if int(fields[1]) == root:
                    total += cpu_seconds(int(p.name), children_too=True)
            except (OSError, ValueError):
                pass
    return total


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=str(pathlib.Path(__file__).resolve().parents[2] / "build"))
    ap.add_argument("--submissions", type=int, default=200)
    ap.add_argument("--workers", type=int, nargs="+", default=[1, 2, 4])
    a = ap.parse_args()
    build = pathlib.Path(a.build)
    os.environ.setdefault("VESTRA_SERVE", str(build / "vestra-serve"))
    os.environ.setdefault("VESTRA_SAMPLE", str(build / "vestra-sample"))
    os.environ["VESTRA_SERVE_BACKEND"] = "postgresql"
    from serve_support import SERVE, Service, make_sample, postgres  # noqa: E402 (after the paths are set)

    with tempfile.TemporaryDirectory(prefix="vestra-serve-bench-") as tmp:
        root = pathlib.Path(tmp)
        sample = make_sample(root / "large", ["--scenario", "large"])
        solution = (sample / "Result.txt").read_bytes()
        expected = subprocess.run([str(build / "vestra-verify")], cwd=sample, capture_output=True, text=True).stdout
        server = postgres()
        postmaster = int((server.data / "postmaster.pid").read_text().split()[0])
        lines = solution.count(b"\n") + 1
        print(f"solution: {len(solution)} bytes, {lines} lines; {a.submissions} submissions; "
              f"{os.cpu_count()} CPUs")
        print("| worker processes | verifications per second | speed-up | worker CPU s | database CPU s | "
              "database CPU per verification |")
        print("|---|---|---|---|---|---|")
        base = None
        for k in a.workers:
            with Service(root / f"w{k}", sample / "VESTRA_Asteroids_Data.txt", ["t"]) as s:
                s.start("--workers", "0", "--quota", "none")
                client = s.client("t")
                ids = []
                for n in range(a.submissions):
                    r = client.upload(solution + b" " * (n + 1), timeout=120)
                    assert r.status == 202, r.body
                    ids.append(r.json()["id"])
                db = s.database()
                db_before = tree_cpu(postmaster)
                t0 = time.perf_counter()
                workers = [subprocess.Popen([SERVE, "worker", *s.where], stdout=subprocess.DEVNULL,
                                            stderr=open(root / f"w{k}-{j}.log", "ab")) for j in range(k)]
                while db.execute("SELECT count(*) FROM verdicts").fetchone()[0] < a.submissions:
                    time.sleep(0.05)
                elapsed = time.perf_counter() - t0
                db_cpu = tree_cpu(postmaster) - db_before
                worker_cpu = sum(tree_cpu(w.pid) for w in workers)
                for w in workers:
                    w.terminate()
                for w in workers:
                    w.wait(timeout=60)
                wrong = sum(1 for sid in ids if client.get(f"/api/v1/submissions/{sid}").json()["verdict"]["message"]
                            + "\n" != expected)
                assert wrong == 0, f"{wrong} wrong verdicts"
            rate = a.submissions / elapsed
            base = base or rate
            print(f"| {k} | {rate:.1f} | {rate / base:.2f}x | {worker_cpu:.1f} | {db_cpu:.2f} | "
                  f"{db_cpu / a.submissions * 1000:.1f} ms |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
