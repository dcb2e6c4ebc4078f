#!/usr/bin/env python3
"""Load benchmark of vestra-serve (not a test: run by hand, figures in
docs/performance.md). TEAMS teams upload UPLOADS distinct large-sized
solutions each, all teams at once, to a server on 127.0.0.1 with WORKERS
workers; every verdict is checked against vestra-verify's on the same solution.
Prints the upload latency (p50, p99), the throughput (verifications per
second, from the first upload to the last verdict) and the peak memory of the
server process and of each worker.

  tests/serve/bench_load.py [--build build] [--teams 20] [--uploads 10] [--workers 12]
"""

from __future__ import annotations

import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))


def peak_kib(pid: int) -> int:
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=str(pathlib.Path(__file__).resolve().parents[2] / "build"))
    ap.add_argument("--teams", type=int, default=20)
    ap.add_argument("--uploads", type=int, default=10)
    ap.add_argument("--workers", type=int, default=12)
    ap.add_argument("--timeout", type=float, default=600, help="seconds before the run is given up")
    a = ap.parse_args()
    build = pathlib.Path(a.build)
    os.environ.setdefault("VESTRA_SERVE", str(build / "vestra-serve"))
    os.environ.setdefault("VESTRA_SAMPLE", str(build / "vestra-sample"))
    from serve_support import Service, make_sample  # noqa: E402 (after the paths are set)
    from serve_support import processes_of  # noqa: E402

    with tempfile.TemporaryDirectory(prefix="vestra-serve-bench-") as tmp:
        root = pathlib.Path(tmp)
        sample = make_sample(root / "large", ["--scenario", "large"])
        solution = (sample / "Result.txt").read_bytes()
        verify = subprocess.run([str(build / "vestra-verify")], cwd=sample, capture_output=True, text=True)
        expected = verify.stdout
        teams = [f"team-{k:02d}" for k in range(a.teams)]
        with Service(root, sample / "VESTRA_Asteroids_Data.txt", teams) as s:
            s.start("--workers", str(a.workers), "--quota", "none", "--http-threads", str(a.teams))
            latencies, ids, failures = [], [], []
            lock = threading.Lock()
            start = threading.Barrier(a.teams + 1)

            def team_run(n: int, team: str) -> None:
                client = s.client(team)
                start.wait()
                for k in range(a.uploads):
                    t0 = time.perf_counter()
                    r = client.upload(solution + b" " * (n * a.uploads + k + 1), timeout=120)
                    dt = time.perf_counter() - t0
                    with lock:
                        if r.status == 202:
                            latencies.append(dt)
                            ids.append((team, r.json()["id"]))
                        else:
                            failures.append((team, r.status, r.body[:200]))

            threads = [threading.Thread(target=team_run, args=(n, t)) for n, t in enumerate(teams)]
            for t in threads:
                t.start()
            start.wait()
            t_start = time.perf_counter()
            for t in threads:
                t.join()
            t_uploaded = time.perf_counter()
            wrong = 0
            for team, sid in ids:
                doc = s.client(team).wait_done(sid, timeout=a.timeout)
                if doc["status"] != "done" or doc["verdict"]["message"] + "\n" != expected:
                    wrong += 1
            t_done = time.perf_counter()
            server_peak = peak_kib(s.process.pid)
            worker_peaks = [peak_kib(p) for p in processes_of(s.marker) if p != s.process.pid]
        n = len(ids)
        lat = sorted(latencies)
        p = lambda q: lat[min(len(lat) - 1, int(q * len(lat)))] * 1000  # noqa: E731
        lines = solution.count(b"\n") + 1
        print(f"solution: {len(solution)} bytes, {lines} lines; {a.teams} teams x {a.uploads} "
              f"uploads, {a.workers} workers, {os.cpu_count()} CPUs")
        print(f"accepted {n}, refused {len(failures)}, wrong verdicts {wrong}")
        print(f"uploads: p50 {p(0.50):.0f} ms, p99 {p(0.99):.0f} ms, max {lat[-1] * 1000:.0f} ms, "
              f"mean {statistics.mean(lat) * 1000:.0f} ms; all sent in {t_uploaded - t_start:.1f} s")
        print(f"verdicts: all in {t_done - t_start:.1f} s after the first upload: "
              f"{n / (t_done - t_start):.2f} verifications per second")
        print(f"peak memory (VmHWM): server {server_peak / 1024:.0f} MiB, workers "
              f"{min(worker_peaks) / 1024:.0f}-{max(worker_peaks) / 1024:.0f} MiB each" if worker_peaks else "")
        return 0 if not failures and wrong == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
