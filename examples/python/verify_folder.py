#!/usr/bin/env python3
"""Verify every solution in a folder against one catalogue, and plot the closest calls.

    verify_folder.py FOLDER [--catalogue FILE] [--first] [--jobs N] [--plot closest-calls.png]

The solutions are FOLDER's *.txt files (the catalogue and score files aside)
and the Result.txt of each folder inside it. The catalogue (by default
FOLDER/VESTRA_Asteroids_Data.txt) is loaded once; the solutions are verified
on a pool of threads, each verification releasing the interpreter lock. One
line per solution: its verdict, its score, and the passing check nearest its
limit. With matplotlib, the closest calls of every solution are drawn as the
share of its limit each one uses (1 is the limit). Ends with status 0 when
every solution is valid, 1 otherwise.
"""

from __future__ import annotations

import argparse
import os
import sys
from concurrent.futures import ThreadPoolExecutor

import vestra

NOT_SOLUTIONS = {"VESTRA_Asteroids_Data.txt", "ScoreData.txt"}


def solutions_in(folder: str) -> list:
    found = []
    for entry in sorted(os.scandir(folder), key=lambda e: e.name):
        if entry.is_file() and entry.name.endswith(".txt") and entry.name not in NOT_SOLUTIONS:
            found.append(entry.path)
        elif entry.is_dir() and os.path.isfile(os.path.join(entry.path, "Result.txt")):
            found.append(os.path.join(entry.path, "Result.txt"))
    return found


def describe(report: vestra.Report) -> str:
    if report.valid:
        verdict = f"valid, {report.score.asteroids} collections, {report.score.mass_kg:g} kg"
    else:
        verdict = report.verdict.code + (f" line {report.verdict.line}" if report.verdict.line else "")
        if len(report.findings) > 1:
            verdict += f" (+{len(report.findings) - 1} findings)"
    closest = report.closest_calls(1)
    if closest:
        c = closest[0]
        verdict += f"; closest call {c.code} ({c.quantity}) at {c.ratio:.3g} of its limit" if c.ratio is not None \
            else f"; closest call {c.code} ({c.quantity})"
    return verdict


def plot(reports: list, path: str, count: int) -> None:
    try:
        import matplotlib
    except ImportError:
        print("matplotlib is not installed (Debian's python3-matplotlib): no plot", file=sys.stderr)
        return
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    rows = [(r, [c for c in r.closest_calls(count) if c.ratio is not None]) for r in reports]
    rows = [(r, calls) for r, calls in rows if calls]
    if not rows:
        print("no check with a ratio to its limit to plot", file=sys.stderr)
        return
    fig, axes = plt.subplots(len(rows), 1, figsize=(9, 0.45 * sum(len(c) for _, c in rows) + 1.2 * len(rows)),
                             squeeze=False)
    for ax, (report, calls) in zip(axes[:, 0], rows):
        labels = [f"{c.code} {c.quantity} (line {c.lines[0]})" if c.lines else f"{c.code} {c.quantity}"
                  for c in calls]
        ratios = [c.ratio for c in calls]
        ax.barh(range(len(calls)), ratios, color=["tab:red" if x > 0.9 else "tab:blue" for x in ratios])
        ax.axvline(1.0, color="black", linewidth=1)
        ax.set_yticks(range(len(calls)), labels, fontsize=8)
        ax.invert_yaxis()
        ax.set_xlim(0, max(1.05, max(ratios) * 1.05))
        ax.set_title(f"{os.path.relpath(report.solution)}: {'valid' if report.valid else report.verdict.code}",
                     fontsize=9)
    axes[-1, 0].set_xlabel("share of the limit used (1 = the limit)")
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    print(f"closest calls plotted in {path}")


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("folder")
    ap.add_argument("--catalogue", help="the catalogue (default: FOLDER/VESTRA_Asteroids_Data.txt)")
    ap.add_argument("--first", action="store_true", help="stop at the first failure, as vestra-verify does")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1, help="verifications at once")
    ap.add_argument("--plot", default="closest-calls.png", help="where to draw the closest calls ('' for none)")
    ap.add_argument("--count", type=int, default=8, help="closest calls per solution in the plot")
    args = ap.parse_args()

    catalogue = vestra.Catalogue.load(args.catalogue or os.path.join(args.folder, "VESTRA_Asteroids_Data.txt"))
    files = solutions_in(args.folder)
    if not files:
        print(f"no solution in {args.folder}", file=sys.stderr)
        return 1
    mode = "first" if args.first else "all"
    with ThreadPoolExecutor(max(1, args.jobs)) as pool:
        reports = list(pool.map(lambda f: vestra.verify(f, catalogue, mode), files))
    for report in reports:
        print(f"{os.path.relpath(report.solution)}: {describe(report)}")
    if args.plot:
        plot(reports, args.plot, args.count)
    return 0 if all(r.valid for r in reports) else 1


if __name__ == "__main__":
    sys.exit(main())
