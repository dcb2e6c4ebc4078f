"""The examples run: a folder verified with its closest calls plotted, and a list verified with Dask."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys

from conftest import SOURCE_DIR

EXAMPLES = SOURCE_DIR / "examples" / "python"


def folder_of_solutions(samples, tmp_path):
    shutil.copy(samples["mining"].catalogue, tmp_path)
    (tmp_path / "valid.txt").write_text(samples["mining"].text)
    (tmp_path / "one").mkdir()
    (tmp_path / "one" / "Result.txt").write_text(samples["mining"].text + "\n")
    (tmp_path / "empty.txt").write_text("")
    return tmp_path


def run(args, cwd):
    return subprocess.run([sys.executable, *map(str, args)], cwd=cwd, env=os.environ, capture_output=True,
                          text=True, timeout=240)


def test_the_folder_example_verifies_every_solution_and_plots_the_closest_calls(samples, tmp_path):
    folder = folder_of_solutions(samples, tmp_path)
    r = run([EXAMPLES / "verify_folder.py", folder, "--plot", tmp_path / "calls.png", "--jobs", "3"], tmp_path)
    assert r.returncode == 1, r.stderr  # two of the three are invalid
    lines = r.stdout.splitlines()
    assert lines[0].startswith("empty.txt: ErrorA02")
    assert lines[1].startswith("one/Result.txt: ErrorA09")
    assert lines[2].startswith("valid.txt: valid, 1 collections, 9.5 kg; closest call")
    assert (tmp_path / "calls.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_the_dask_example_verifies_a_list_on_a_local_cluster(samples, tmp_path):
    folder = folder_of_solutions(samples, tmp_path)
    r = run([EXAMPLES / "verify_with_dask.py", "--catalogue", folder / "VESTRA_Asteroids_Data.txt", "--workers", "2",
             folder / "valid.txt", folder / "one", folder / "empty.txt"], tmp_path)
    assert r.returncode == 1, r.stderr
    assert [l.split(": ", 1)[1] for l in r.stdout.splitlines()] == [
        "valid, 9.5 kg", f"ErrorA09. File Format Error on the line {len(samples['mining'].lines) + 1}",
        "ErrorA02. File Open Error"]
