#!/usr/bin/env python3
"""Whole-process timing for the performance scripts.

Each run is one process started in a folder through /usr/bin/time, its
output thrown away: its peak memory is what /usr/bin/time reports (its
"Maximum resident set size"), its CPU time the kernel's account of the
finished processes, and its wall time a monotonic clock read around the start
and the reaping (finer than the 10 ms of /usr/bin/time's own clock; starting
/usr/bin/time adds the same fraction of a millisecond to every command). The
command is not started from this script directly: a child of a large process
such as Python's inherits its peak memory until it starts the command.

  measure.py runs DIR RUNS -- CMD...            median and spread of CMD alone
  measure.py pair DIR RUNS -- CMD_A... -- CMD_B...
                                                A and B in turn (A B A B ...),
                                                medians of each and of A/B per pair

Prints one JSON object.
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

_PEAK = tempfile.NamedTemporaryFile(prefix="vestra-measure-", delete=False).name


def run_once(folder, cmd):
    timed = ["/usr/bin/time", "-f", "%M %x", "-o", _PEAK] + cmd
    start = time.perf_counter()
    child = subprocess.Popen(timed, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    with open(_PEAK) as f:
        fields = f.read().split()
    peak_kb, status = int(fields[-2]), int(fields[-1])
    return {"wall_ms": wall * 1e3, "cpu_ms": (usage.ru_utime + usage.ru_stime) * 1e3,
            "peak_mib": peak_kb / 1024.0, "status": status}


def summary(samples):
    out = {}
    for key in ("wall_ms", "cpu_ms", "peak_mib"):
        values = [s[key] for s in samples]
        out[key] = {"median": statistics.median(values), "min": min(values), "max": max(values)}
    out["statuses"] = sorted({s["status"] for s in samples})
    return out


def main(argv):
    mode, folder, runs = argv[1], argv[2], int(argv[3])
    rest = argv[4:]
    if not rest or rest[0] != "--":
        raise SystemExit(__doc__)
    rest = rest[1:]
    if mode == "runs":
        run_once(folder, rest)  # warm-up, not counted
        print(json.dumps(summary([run_once(folder, rest) for _ in range(runs)])))
        return
    if mode != "pair" or "--" not in rest:
        raise SystemExit(__doc__)
    cut = rest.index("--")
    a, b = rest[:cut], rest[cut + 1:]
    run_once(folder, a)
    run_once(folder, b)
    sa, sb = [], []
    for _ in range(runs):
        sa.append(run_once(folder, a))
        sb.append(run_once(folder, b))
    ratios = {key: statistics.median(x[key] / y[key] for x, y in zip(sa, sb)) for key in ("wall_ms", "cpu_ms")}
    print(json.dumps({"a": summary(sa), "b": summary(sb), "a_over_b": ratios}))


if __name__ == "__main__":
    try:
        main(sys.argv)
    finally:
        os.unlink(_PEAK)
