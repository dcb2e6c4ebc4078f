"""vestra-report at a terminal: --watch on a file being rewritten, and the
progress line of a long batch, with and without a terminal on standard error.

The real executable runs on real files; every wait is bounded. Run by ctest
with VESTRA_REPORT and VESTRA_SAMPLE set.
"""

import hashlib
import os
import pty
import re
import select
import signal
import subprocess
import time

import pytest

REPORT = os.environ["VESTRA_REPORT"]
SAMPLE = os.environ["VESTRA_SAMPLE"]

# The last line of a report: the one-line signature with the solution's digest.
SIGNATURE = re.compile(rb"^vestra-report \S+ \(.*; solution \S+ (\d+) bytes sha256 ([0-9a-f]{64});", re.M)
WATCHING = b"vestra-report: watching for changes"


@pytest.fixture(scope="module")
def sample(tmp_path_factory):
    """A valid solution, and copies of it broken on different lines."""
    base = tmp_path_factory.mktemp("terminal") / "mining"
    subprocess.run([SAMPLE, "--scenario", "mining", "--seed", "5", "--out", str(base)], check=True,
                   capture_output=True)
    text = (base / "Result.txt").read_bytes()
    lines = text.split(b"\n")

    def broken(k):
        copy = list(lines)
        parts = copy[k].split(b" ")
        parts[3] = repr(float(parts[3]) * 1000.0 + 100.0).encode()
        copy[k] = b" ".join(parts)
        return b"\n".join(copy)

    return base, text, [broken(k) for k in (3, 5, 7)]


class Watched:
    """vestra-report --watch, its standard output and error read as they come."""

    def __init__(self, args, cwd):
        self.proc = subprocess.Popen([REPORT, "--watch"] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out = b""
        self.err = b""

    def read_for(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.proc.stdout, self.proc.stderr], [], [], left)
            for f in ready:
                chunk = os.read(f.fileno(), 65536)
                if f is self.proc.stdout:
                    self.out += chunk
                else:
                    self.err += chunk
            if not ready:
                return

    def wait_for_reports(self, n, seconds=20, runs=None):
        """Reads until n reports are out (signed with a digest) and the watch waits again after the
        runs-th verification (n by default)."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if len(SIGNATURE.findall(self.out)) >= n and self.err.count(WATCHING) >= (runs or n):
                return
            self.read_for(0.05)
        raise AssertionError("%d reports, not %d, within %d s:\n%s" % (len(SIGNATURE.findall(self.out)), n, seconds,
                                                                      self.err.decode(errors="replace")))

    def digests(self):
        return [d.decode() for _, d in SIGNATURE.findall(self.out)]

    def stop(self, sig=signal.SIGINT):
        self.proc.send_signal(sig)
        try:
            status = self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise
        self.read_for(0.2)
        return status

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def test_every_rewrite_gives_one_new_report(sample, tmp_path):
    base, valid, broken = sample
    solution = tmp_path / "Result.txt"
    solution.write_bytes(valid)
    catalogue = str(base / "VESTRA_Asteroids_Data.txt")
    w = Watched(["--catalogue", catalogue, "Result.txt"], tmp_path)
    try:
        w.wait_for_reports(1)
        want = [sha256(valid)]

        # Written in place, as most programs save.
        solution.write_bytes(broken[0])
        want.append(sha256(broken[0]))
        w.wait_for_reports(2)

        # Replaced by a new file renamed over it, as many editors save.
        (tmp_path / ".Result.txt.swp").write_bytes(broken[1])
        os.rename(tmp_path / ".Result.txt.swp", solution)
        want.append(sha256(broken[1]))
        w.wait_for_reports(3)

        # Written in two bursts close together: one report, of the whole file.
        with open(solution, "wb") as f:
            f.write(broken[2][:1000])
            f.flush()
            time.sleep(0.03)
            f.write(broken[2][1000:])
        want.append(sha256(broken[2]))
        w.wait_for_reports(4)

        # Another file of the folder changes: nothing is verified again.
        (tmp_path / "notes.txt").write_text("not read")
        w.read_for(0.8)
        assert w.digests() == want, "each rewrite once, none missed or doubled"
        assert w.out.count(b"Error401") > 0 and b"\x1b[2J" not in w.out, "no screen clearing into a pipe"

        assert w.stop(signal.SIGINT) == 0
    finally:
        w.close()


def test_a_change_of_the_catalogue_is_verified_again_and_sigterm_ends_it(sample, tmp_path):
    base, valid, _ = sample
    (tmp_path / "Result.txt").write_bytes(valid)
    catalogue = tmp_path / "catalogue.txt"
    catalogue.write_bytes((base / "VESTRA_Asteroids_Data.txt").read_bytes())
    w = Watched(["--catalogue", "catalogue.txt", "Result.txt"], tmp_path)
    try:
        w.wait_for_reports(1)
        catalogue.write_bytes(catalogue.read_bytes())
        w.wait_for_reports(2)
        w.read_for(0.5)
        assert len(w.digests()) == 2
        assert w.stop(signal.SIGTERM) == 0
    finally:
        w.close()


def test_a_solution_that_is_not_a_regular_file_is_not_read_while_watched(sample, tmp_path):
    base, valid, _ = sample
    os.mkfifo(tmp_path / "Result.txt")
    w = Watched(["--catalogue", str(base / "VESTRA_Asteroids_Data.txt"), "Result.txt"], tmp_path)
    try:
        w.wait_for_reports(0, runs=1)
        assert b"not a regular file, not read" in w.err
        assert w.digests() == [], "nothing of it was read"
        # Replaced by a regular file: now it is read.
        (tmp_path / "Result.txt").unlink()
        (tmp_path / "Result.txt").write_bytes(valid)
        w.wait_for_reports(1, runs=2)
        w.read_for(0.5)
        assert w.digests() == [sha256(valid)]
        assert w.stop() == 0
    finally:
        w.close()


def test_on_a_terminal_the_screen_is_cleared_before_each_report(sample, tmp_path):
    base, valid, broken = sample
    (tmp_path / "Result.txt").write_bytes(valid)
    master, slave = pty.openpty()
    proc = subprocess.Popen([REPORT, "--watch", "--catalogue", str(base / "VESTRA_Asteroids_Data.txt"), "Result.txt"],
                            cwd=tmp_path, stdin=subprocess.DEVNULL, stdout=slave, stderr=subprocess.DEVNULL)
    os.close(slave)
    tty = b""

    def read_until(n):
        nonlocal tty
        end = time.monotonic() + 20
        while len(SIGNATURE.findall(tty.replace(b"\r\n", b"\n"))) < n and time.monotonic() < end:
            if select.select([master], [], [], 0.1)[0]:
                tty += os.read(master, 65536)
        return len(SIGNATURE.findall(tty.replace(b"\r\n", b"\n")))

    try:
        assert read_until(1) == 1
        (tmp_path / "Result.txt").write_bytes(broken[0])
        assert read_until(2) == 2
        assert tty.count(b"\x1b[H\x1b[2J") == 2
        assert tty.startswith(b"\x1b[H\x1b[2J")
        proc.send_signal(signal.SIGINT)
        assert proc.wait(timeout=10) == 0
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.close(master)


def test_a_wrong_command_line_ends_the_watch_at_once(sample, tmp_path):
    base, valid, _ = sample
    (tmp_path / "Result.txt").write_bytes(valid)
    r = subprocess.run([REPORT, "--watch", "--html", "Result.txt", "Result.txt"], cwd=tmp_path,
                       capture_output=True, timeout=20)
    assert r.returncode == 2
    assert b"never replaces an input" in r.stderr


def batch(sample, tmp_path, n):
    base, valid, broken = sample
    paths = []
    for k in range(n):
        d = tmp_path / ("s%d" % k)
        d.mkdir()
        (d / "Result.txt").write_bytes(broken[k % 3] if k % 2 else valid)
        paths.append(str(d))
    return ["-j", "2", "--catalogue", str(base / "VESTRA_Asteroids_Data.txt")] + paths


def under_a_terminal(args, cwd, both=False):
    """The run with standard error (and standard output too, when both) on a pseudo-terminal: its exit
    status, standard output and what the terminal got."""
    master, slave = pty.openpty()
    try:
        proc = subprocess.Popen([REPORT] + args, cwd=cwd, stdin=subprocess.DEVNULL,
                                stdout=slave if both else subprocess.PIPE, stderr=slave)
        os.close(slave)
        slave = -1
        tty = b""
        end = time.monotonic() + 60
        while time.monotonic() < end:
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # the terminal's other end is closed
                    break
                if not chunk:
                    break
                tty += chunk
            elif proc.poll() is not None:
                break
        out = b""
        if proc.stdout:
            out = proc.stdout.read()
            proc.stdout.close()
        return proc.wait(timeout=30), out, tty
    finally:
        os.close(master)
        if slave >= 0:
            os.close(slave)


def test_a_long_batch_shows_its_progress_on_a_terminal_and_clears_it(sample, tmp_path):
    args = batch(sample, tmp_path, 8)
    status, out, tty = under_a_terminal(args, tmp_path)
    assert status == 1
    assert len(out.splitlines()) == 8, "the report is on standard output, one line a solution"
    drawn = re.findall(rb"\rvestra-report: (\d+)/8 solutions(?:, [0-9.]+/s)?(?:, \d+ (?:s|min) left)?", tty)
    assert drawn, tty
    assert [int(d) for d in drawn] == sorted(int(d) for d in drawn), "done only grows"
    assert drawn[-1] == b"8"
    # Cleared at the end: the line is written over with blanks and the cursor put back.
    assert re.search(rb"\r +\r$", tty), tty


def test_the_progress_line_is_taken_away_before_each_report_line_on_the_same_terminal(sample, tmp_path):
    args = batch(sample, tmp_path, 8)
    status, _, tty = under_a_terminal(args, tmp_path, both=True)
    assert status == 1
    starts = [m.start() for m in re.finditer(rb"/s\d/Result\.txt: (?:valid|invalid)", tty)]
    assert len(starts) == 8
    for k in starts:
        # The report line starts at the start of a line, not after what the progress line left there.
        begin = max(tty.rfind(b"\n", 0, k), tty.rfind(b"\r", 0, k)) + 1
        assert b"vestra-report: " not in tty[begin:k], tty[begin:k]


def test_no_progress_without_a_terminal_nor_for_a_short_batch(sample, tmp_path):
    args = batch(sample, tmp_path, 8)
    r = subprocess.run([REPORT] + args, cwd=tmp_path, capture_output=True, timeout=60)
    assert r.returncode == 1
    assert r.stderr == b""
    status, _, tty = under_a_terminal(args[:-4], tmp_path)  # four solutions
    assert status == 1
    assert tty == b""
