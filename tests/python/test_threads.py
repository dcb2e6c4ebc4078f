"""Threads verify at once against one catalogue and get what one after the other gets.

A verification releases the interpreter lock: while one thread verifies, the
others run. Many threads verifying different solutions (edited at random from
a fixed seed, in both modes, whole files and single ships) give exactly the
documents a sequential run gives, and threads reading one report at once see
the same parts. Every wait is bounded.
"""

from __future__ import annotations

import random
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import vestra
from conftest import SANITIZED, mutate

WAIT = 300  # seconds: the bound on any wait here


def test_two_threads_at_once_give_the_results_of_one_after_the_other(samples, catalogues):
    jobs = [(vestra.Solution.load(samples["mining"].solution), catalogues["mining"]),
            (vestra.Solution.load(samples["fleet"].solution), catalogues["fleet"])]
    alone = [vestra.verify(s, c).to_dict() for s, c in jobs]
    start = threading.Barrier(2, timeout=WAIT)

    def run(job):
        start.wait()
        return vestra.verify(*job).to_dict()

    with ThreadPoolExecutor(2) as pool:
        together = [f.result(timeout=WAIT) for f in [pool.submit(run, j) for j in jobs]]
    assert together == alone


def test_a_verification_lets_the_other_threads_run(samples, catalogues):
    solution = vestra.Solution.load(samples["fleet"].solution)
    catalogue = catalogues["fleet"]
    intervals = []
    done = threading.Event()

    def verifier():
        for _ in range(8):
            t0 = time.perf_counter()
            vestra.verify(solution, catalogue)
            intervals.append((t0, time.perf_counter()))
        done.set()

    ticks = []
    t = threading.Thread(target=verifier)
    t.start()
    deadline = time.perf_counter() + WAIT
    while not done.is_set() and time.perf_counter() < deadline:
        ticks.append(time.perf_counter())
    t.join(WAIT)
    ticks = np.array(ticks)

    # Held through a verification, the lock would let this thread run only
    # between two of them: it ran inside them (how much depends on the
    # machine's load, so only that it ran at all is asked).
    inside = sum(int(((ticks > t0 + 1e-4) & (ticks < t1 - 1e-4)).sum()) for t0, t1 in intervals)
    assert inside > 0, intervals


def test_many_threads_verifying_at_once_give_the_sequential_results(samples, catalogues):
    rng = random.Random(19)
    jobs = []
    for n in range(16 if SANITIZED else 48):
        base = "mining" if n % 3 else "fleet"
        text = mutate(samples[base].lines, rng) if n % 4 else samples[base].text
        mode = rng.choice(["first", "all"])
        solution = vestra.Solution.from_text(text, name=f"edit-{n}")
        ship = rng.choice([1, 2, 3]) if base == "fleet" and n % 5 == 0 and solution.ships >= 3 else None
        # Some ask for the worker threads too (the pool serves one at a time).
        threads = rng.choice([1, 0, 3])
        jobs.append((solution, base, mode, ship, threads))

    def run(job, alone=False):
        solution, base, mode, ship, threads = job
        if alone:
            threads = 1
        if ship is None:
            return vestra.verify(solution, catalogues[base], mode, threads=threads).to_dict()
        return vestra.verify_ship(solution, catalogues[base], ship, mode, threads=threads).to_dict()

    sequential = [run(j, alone=True) for j in jobs]
    with ThreadPoolExecutor(8) as pool:
        futures = [pool.submit(run, j) for j in jobs]
        concurrent = [f.result(timeout=WAIT) for f in futures]
    assert concurrent == sequential
    assert len({d["verdict"]["code"] for d in sequential}) >= 4


def test_the_worker_threads_change_nothing_in_a_report(samples, catalogues):
    # The fleet sample is long enough to be read in pieces; an edited one has
    # lines that fail, and is read line by line.
    assert len(samples["fleet"].text) > 2 * 64 * 1024
    rng = random.Random(23)
    texts = [samples["fleet"].text] + [mutate(samples["fleet"].lines, rng) for _ in range(4)]
    for n, text in enumerate(texts):
        solution = vestra.Solution.from_text(text, name=f"edit-{n}")
        for mode in ("all", "first"):
            alone = vestra.verify(solution, catalogues["fleet"], mode).to_dict()
            for threads in (0, 2, 8):
                assert vestra.verify(solution, catalogues["fleet"], mode, threads=threads).to_dict() == alone
    assert vestra.verify_ship(samples["fleet"].solution, catalogues["fleet"], 2, threads=0).to_dict() == \
        vestra.verify_ship(samples["fleet"].solution, catalogues["fleet"], 2).to_dict()


def test_threads_reading_one_report_see_the_same_parts(samples, catalogues):
    report = vestra.verify(samples["fleet"].solution, catalogues["fleet"])
    start = threading.Barrier(6, timeout=WAIT)

    def read(_):
        start.wait()
        return report.findings, report.checks, report.closest_calls(5), report.trajectory(2).tobytes()

    with ThreadPoolExecutor(6) as pool:
        parts = [f.result(timeout=WAIT) for f in [pool.submit(read, k) for k in range(6)]]
    assert all(p == parts[0] for p in parts)
