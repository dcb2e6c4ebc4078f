"""Paths a stranger's submission may hold: only regular files are read, once.

A FIFO would make a plain open() wait for a writer and a device never ends:
both raise OSError at once, as a folder (IsADirectoryError) and a folder's
Result.txt that is a link out of the folder (PermissionError) do. Each load
runs in a child interpreter with a time limit and an address-space limit, so
a load that waits or grows without bound fails the test instead of hanging it.
Nothing read is ever modified.
"""

from __future__ import annotations

import hashlib
import os
import pathlib
import resource
import subprocess
import sys
import textwrap

import pytest

LOAD = textwrap.dedent(
    """
    import sys, vestra
    kind, path = sys.argv[1], sys.argv[2]
    try:
        if kind == "solution":
            vestra.Solution.load(path)
        elif kind == "catalogue":
            vestra.Catalogue.load(path)
        else:
            vestra.verify(path, vestra.Catalogue.load(sys.argv[3]))
    except OSError as e:
        print(type(e).__name__, e.errno, e.strerror, sep="|")
    else:
        print("read")
    """
)


def limit_memory() -> None:
    # AddressSanitizer reserves terabytes of address space for its shadow: under
    # it the timeout alone bounds a load that would not end.
    if not os.environ.get("VESTRA_SANITIZED"):
        resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))


def load(kind: str, path: pathlib.Path, *more: str) -> str:
    r = subprocess.run(
        [sys.executable, "-c", LOAD, kind, str(path), *more],
        capture_output=True, text=True, timeout=60, preexec_fn=limit_memory, env=os.environ,
    )
    assert r.returncode == 0, r.stderr
    return r.stdout.strip()


def digests(root: pathlib.Path) -> dict:
    return {str(p): hashlib.sha256(p.read_bytes()).hexdigest() for p in root.rglob("*") if p.is_file() and not p.is_symlink()}


@pytest.fixture
def hostile(tmp_path, samples):
    os.mkfifo(tmp_path / "fifo")
    (tmp_path / "zero").symlink_to("/dev/zero")
    (tmp_path / "fifo-folder").mkdir()
    os.mkfifo(tmp_path / "fifo-folder" / "Result.txt")
    (tmp_path / "folder-folder" / "Result.txt").mkdir(parents=True)
    (tmp_path / "private.txt").write_text("# private notes\n" + samples["mining"].text)
    (tmp_path / "out").mkdir()
    (tmp_path / "out" / "Result.txt").symlink_to("../private.txt")
    (tmp_path / "in" / "files").mkdir(parents=True)
    (tmp_path / "in" / "files" / "mine.txt").write_text(samples["mining"].text)
    (tmp_path / "in" / "Result.txt").symlink_to("files/mine.txt")
    return tmp_path


SOLUTIONS = [
    # path, what Solution.load raises (type|errno|reason), or "read"
    ("fifo", "OSError|22|not a regular file"),
    ("zero", "OSError|22|not a regular file"),
    ("fifo-folder", "OSError|22|not a regular file"),
    ("folder-folder", "IsADirectoryError|21|Is a directory"),
    ("out", "PermissionError|13|a link that leads out of its folder"),
    ("out/Result.txt", "read"),  # a file named itself is the caller's choice
    ("in", "read"),
]


@pytest.mark.parametrize("name,outcome", SOLUTIONS, ids=[s[0] for s in SOLUTIONS])
def test_solution_load_reads_only_a_regular_file_inside_its_folder(name, outcome, hostile):
    before = digests(hostile)
    assert load("solution", hostile / name) == outcome
    assert digests(hostile) == before


def test_verify_of_a_path_that_is_not_a_regular_file_raises(hostile, samples):
    assert load("verify", hostile / "fifo", str(samples["mining"].catalogue)) == "OSError|22|not a regular file"


@pytest.mark.parametrize("name,outcome", [
    ("fifo", "OSError|22|not a regular file"),
    ("zero", "OSError|22|not a regular file"),
    ("folder-folder", "IsADirectoryError|21|Is a directory"),
])
def test_catalogue_load_reads_only_a_regular_file(name, outcome, hostile):
    assert load("catalogue", hostile / name) == outcome
