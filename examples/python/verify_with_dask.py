#!/usr/bin/env python3
"""Verify a list of solution files with Dask, each worker loading the catalogue once.

    verify_with_dask.py --catalogue FILE [--scheduler tcp://HOST:8786 | --workers N] [--first] SOLUTION...

Without --scheduler it starts a local cluster of N worker processes on this
machine; with it, the same code runs on that cluster (the catalogue and the
solutions must then be readable at the same paths on the workers). A folder
stands for its Result.txt. One line per solution comes back, in order (a file
that cannot be read says why); ends with status 0 when every solution is
valid, 1 otherwise.
"""

from __future__ import annotations

import argparse
import logging
import os
import sys

from distributed import Client, LocalCluster

import vestra.distributed


def summary(report: vestra.Report) -> tuple:
    """What comes back from a worker: small, and plain data."""
    if report.valid:
        return report.solution, True, f"valid, {report.score.mass_kg:g} kg"
    return report.solution, False, report.verdict.message.split(":")[0]


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("solutions", nargs="+")
    ap.add_argument("--catalogue", required=True)
    ap.add_argument("--scheduler", help="the address of a running Dask scheduler")
    ap.add_argument("--workers", type=int, default=2, help="local worker processes (without --scheduler)")
    ap.add_argument("--first", action="store_true", help="stop at the first failure, as vestra-verify does")
    args = ap.parse_args()

    paths = [os.path.join(p, "Result.txt") if os.path.isdir(p) else p for p in args.solutions]
    paths = [os.path.abspath(p) for p in paths]
    mode = "first" if args.first else "all"
    if args.scheduler:
        cluster = None
        client = Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None, silence_logs=logging.ERROR)
        client = Client(cluster)
    try:
        outcomes = vestra.distributed.verify_files(client, paths, args.catalogue, mode=mode, result=summary)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    for o in outcomes:
        print(f"{o.result[0]}: {o.result[2]}" if o.ok else f"{o.solution}: cannot be verified: {o.error}")
    return 0 if all(o.ok and o.result[1] for o in outcomes) else 1


if __name__ == "__main__":
    sys.exit(main())
