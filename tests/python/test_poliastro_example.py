"""The poliastro example plots a ship and checks poliastro's Kepler propagation against vestra.state
(skipped without poliastro)."""

from __future__ import annotations

import os
import re
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR

pytest.importorskip("poliastro")


def test_the_poliastro_example_plots_the_ship_and_its_kepler_propagation_agrees_with_vestra(samples, tmp_path):
    s = samples["mining"]
    out = tmp_path / "ship.png"
    r = subprocess.run([sys.executable, str(SOURCE_DIR / "examples" / "python" / "plot_with_poliastro.py"),
                        str(s.solution), "--catalogue", str(s.catalogue), "--out", str(out)],
                       cwd=tmp_path, env=os.environ, capture_output=True, text=True, timeout=240)
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    assert lines[0].endswith(": valid")
    gap = re.fullmatch(r"Earth at MJD [0-9.]+: poliastro's propagation is (\S+) km from vestra.state", lines[1])
    assert gap and float(gap[1]) < 1e-3  # the same two-body motion, to rounding
    assert re.fullmatch(r"ship 1: \d+ states plotted in .*ship\.png", lines[2])
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
