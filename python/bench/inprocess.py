#!/usr/bin/env python3
"""In-process verification against a process run of vestra-verify per solution.

    PYTHONPATH=build/python python3 python/bench/inprocess.py --build build [--out DIR]

Generates the mining and the large sample (vestra-sample, fixed seeds) in DIR
and times, per solution:

- in process: vestra.verify(solution, catalogue) with the catalogue loaded
  once and the solution's bytes read once (the report's verdict read, as a
  search loop would), then the same with report.to_dict();
- a process: vestra-verify started in the sample's folder (what a Python tool
  chain does today: subprocess.run and read its output), the catalogue read
  by every run;
- the catalogue load alone, and the mining sample verified by 1, 2, 4 and 8
  threads at once (solutions per second);
- the large sample with threads=0, and each of its ships alone
  (vestra.verify_ship) on the calling thread and with threads=0;
- paired, in turn (the ratio taken pair by pair): the whole verification of
  the large sample plus to_dict() with threads=0 against a vestra-verify
  process on the processors this one may run on (run it under taskset -c
  0-7, say), and with threads=1, on the processor --pin alone, against a
  vestra-verify process pinned to it; to_dict() against the verification it
  follows; the ship index of a new Solution with threads=1 and 0.

Prints the medians as a Markdown table for docs/performance.md.
"""

from __future__ import annotations

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import vestra

SAMPLES = {
    "mining": ["--scenario", "mining", "--seed", "3"],
    "large": ["--scenario", "large", "--seed", "7"],
}


def median_seconds(f, runs: int) -> float:
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def paired(a, b, runs: int):
    """Medians of a and of b run in turn, and of a / b pair by pair."""
    ta, tb, ratio = [], [], []
    for _ in range(runs):
        t0 = time.perf_counter()
        a()
        t1 = time.perf_counter()
        b()
        t2 = time.perf_counter()
        ta.append(t1 - t0)
        tb.append(t2 - t1)
        ratio.append((t1 - t0) / (t2 - t1))
    return statistics.median(ta), statistics.median(tb), statistics.median(ratio)


def ms(x: float) -> str:
    return f"{x * 1e3:.3g} ms" if x >= 1e-3 else f"{x * 1e6:.3g} µs"


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build", help="the build folder (vestra-sample, vestra-verify)")
    ap.add_argument("--out", help="where to write the samples (default: a temporary folder)")
    ap.add_argument("--runs", type=int, default=15, help="runs of each process measurement")
    ap.add_argument("--pin", type=int, default=0, help="the processor of the one-thread pairs")
    args = ap.parse_args()

    sample_exe = os.path.join(args.build, "vestra-sample")
    verify_exe = os.path.abspath(os.path.join(args.build, "vestra-verify"))
    out = args.out or tempfile.mkdtemp(prefix="vestra-bench-")
    processors = sorted(os.sched_getaffinity(0))
    processor_list = ",".join(map(str, processors))
    rows = []
    ship_rows = []
    whole_threads = 0.0
    pairs = []
    for name, sample_args in SAMPLES.items():
        folder = os.path.join(out, name)
        subprocess.run([sample_exe, *sample_args, "--out", folder, "--force"], check=True, capture_output=True)
        catalogue_file = os.path.join(folder, "VESTRA_Asteroids_Data.txt")
        load = median_seconds(lambda: vestra.Catalogue.load(catalogue_file), 5)
        catalogue = vestra.Catalogue.load(catalogue_file)
        solution = vestra.Solution.load(folder)
        lines = solution.data.count(b"\n") + 1
        report = vestra.verify(solution, catalogue, "first")
        assert report.valid, report.verdict.message
        in_runs = 200 if lines < 10000 else 15
        verify_first = median_seconds(lambda: vestra.verify(solution, catalogue, "first").valid, in_runs)
        verify_all = median_seconds(lambda: vestra.verify(solution, catalogue).valid, in_runs)
        with_dict = median_seconds(lambda: vestra.verify(solution, catalogue).to_dict(), in_runs)

        def process() -> None:
            r = subprocess.run(["taskset", "-c", processor_list, verify_exe], cwd=folder, capture_output=True,
                               text=True)
            assert r.stdout.startswith("Check successfully!"), r.stdout

        process_run = median_seconds(process, args.runs)
        rows.append((name, lines, load, verify_first, verify_all, with_dict, process_run))
        if name == "large":
            # Each ship alone, on the calling thread and with the worker threads.
            for threads in (1, 0):
                per_ship = [median_seconds(lambda k=k: vestra.verify_ship(solution, catalogue, k,
                                                                          threads=threads).valid, 9)
                            for k in range(1, solution.ships + 1)]
                ship_rows.append((threads, solution.ships, sum(per_ship) / len(per_ship), max(per_ship)))
            whole_threads = median_seconds(lambda: vestra.verify(solution, catalogue, threads=0).valid, in_runs)

            def pinned_process() -> None:
                r = subprocess.run(["taskset", "-c", str(args.pin), verify_exe], cwd=folder, capture_output=True,
                                   text=True)
                assert r.stdout.startswith("Check successfully!"), r.stdout

            for threads, against, what, on in (
                    (0, process, f"a vestra-verify process on processors {processor_list}", processors),
                    (1, pinned_process, f"a vestra-verify process on processor {args.pin}", [args.pin])):
                os.sched_setaffinity(0, on)
                pairs.append((f"verify + to_dict, threads={threads}", what,
                              *paired(lambda t=threads: vestra.verify(solution, catalogue, threads=t).to_dict(),
                                      against, args.runs)))
                os.sched_setaffinity(0, processors)
            for threads in (0, 1):
                held = [vestra.verify(solution, catalogue, threads=threads)]

                def to_dict() -> None:
                    held[0].to_dict()

                def verification(t=threads) -> None:
                    held[0] = vestra.verify(solution, catalogue, threads=t)

                pairs.append(("to_dict()", f"the verification, threads={threads}",
                              *paired(to_dict, verification, in_runs)))
            data = solution.data
            pairs.append(("ship index of a new Solution, threads=0", "threads=1",
                          *paired(lambda: vestra.Solution.from_text(data)._ship_lines(0),
                                  lambda: vestra.Solution.from_text(data)._ship_lines(1), in_runs)))

    mining = vestra.Solution.load(os.path.join(out, "mining"))
    mining_catalogue = vestra.Catalogue.load(os.path.join(out, "mining", "VESTRA_Asteroids_Data.txt"))
    batch = [mining] * 64
    rates = []
    for threads in (1, 2, 4, 8):
        with ThreadPoolExecutor(threads) as pool:
            seconds = median_seconds(lambda: list(pool.map(lambda s: vestra.verify(s, mining_catalogue).valid,
                                                           batch)), 5)
        rates.append((threads, len(batch) / seconds))

    print(f"vestra {vestra.__version__}, Python {sys.version.split()[0]}, {os.cpu_count()} processors "
          f"({processor_list} used); medians")
    print()
    print("| sample | lines | catalogue load | verify, first | verify, all | verify + to_dict | "
          "vestra-verify process | process / verify, first |")
    print("|---|---|---|---|---|---|---|---|")
    for name, lines, load, first, every, with_dict, process_run in rows:
        print(f"| {name} | {lines} | {ms(load)} | {ms(first)} | {ms(every)} | {ms(with_dict)} | "
              f"{ms(process_run)} | {process_run / first:.1f}x |")
    print()
    print(f"large, verify(threads=0): {ms(whole_threads)}")
    print()
    print("| large sample, paired | against | median | against's median | ratio (pair by pair) |")
    print("|---|---|---|---|---|")
    for what, against, a, b, ratio in pairs:
        print(f"| {what} | {against} | {ms(a)} | {ms(b)} | {ratio:.2f}x |")
    print()
    print("| verify_ship on the large sample | ships | mean | largest |")
    print("|---|---|---|---|")
    for threads, ships, mean, largest in ship_rows:
        print(f"| threads={threads} | {ships} | {ms(mean)} | {ms(largest)} |")
    print()
    print("| threads | mining samples verified per second | against one thread |")
    print("|---|---|---|")
    for threads, rate in rates:
        print(f"| {threads} | {rate:.0f} | {rate / rates[0][1]:.2f}x |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
