"""The OEM files of vestra-report --oem and Report.to_oem, read back by a reader of their own.

The reader below follows the Orbit Ephemeris Message's keyword = value form as
the format defines it, not the writer: a header (CCSDS_OEM_VERS first, then
comments, CREATION_DATE and ORIGINATOR), then data blocks, each a metadata
section between META_START and META_STOP with its keywords in their order,
then comments and data lines (an epoch and six numbers). Epochs are calendar
dates (YYYY-MM-DDThh:mm:ss[.f...]) or day-of-year dates (YYYY-DDDThh:mm:ss);
they are turned into MJD here with the calendar of Python's datetime and exact
fractions, and compared with the epochs of --dump's CSV files.
"""

from __future__ import annotations

import csv
import datetime
import fractions
import re
import subprocess
from typing import Dict, List

import pytest

import vestra
from conftest import REPORT

MJD_ZERO = datetime.date(1858, 11, 17)
CALENDAR = re.compile(r"^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)?Z?$")
DAY_OF_YEAR = re.compile(r"^(\d{4})-(\d{3})T(\d{2}):(\d{2}):(\d{2})(\.\d+)?Z?$")
# Metadata keywords in the order they may appear; the first five and the times are required.
METADATA_ORDER = ["OBJECT_NAME", "OBJECT_ID", "CENTER_NAME", "REF_FRAME", "REF_FRAME_EPOCH", "TIME_SYSTEM",
                  "START_TIME", "USEABLE_START_TIME", "USEABLE_STOP_TIME", "STOP_TIME", "INTERPOLATION",
                  "INTERPOLATION_DEGREE"]
REQUIRED = {"OBJECT_NAME", "OBJECT_ID", "CENTER_NAME", "REF_FRAME", "TIME_SYSTEM", "START_TIME", "STOP_TIME"}
NUMBER = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$")


def epoch_mjd(text: str) -> fractions.Fraction:
    """An OEM epoch as an exact MJD."""
    m = CALENDAR.match(text)
    if m:
        date = datetime.date(int(m[1]), int(m[2]), int(m[3]))
        hh, mm, ss, frac = int(m[4]), int(m[5]), int(m[6]), m[7]
    else:
        m = DAY_OF_YEAR.match(text)
        assert m, f"not an epoch: {text!r}"
        date = datetime.date(int(m[1]), 1, 1) + datetime.timedelta(days=int(m[2]) - 1)
        hh, mm, ss, frac = int(m[3]), int(m[4]), int(m[5]), m[6]
    assert hh < 24 and mm < 60 and ss < 60, text
    seconds = fractions.Fraction(hh * 3600 + mm * 60 + ss) + (fractions.Fraction(frac) if frac else 0)
    return (date - MJD_ZERO).days + seconds / 86400


def keyword(line: str):
    key, eq, value = line.partition("=")
    assert eq, f"not keyword = value: {line!r}"
    return key.strip(), value.strip()


def read_oem(text: str) -> dict:
    """The header and the blocks of an OEM in keyword = value form; asserts its structure."""
    assert text.endswith("\n") and text.isascii()
    assert max(len(l) for l in text.split("\n")) <= 254, "a line longer than the format allows"
    lines = [l.strip() for l in text.split("\n")]
    lines = [l for l in lines if l]
    k = 0
    key, value = keyword(lines[k])
    assert key == "CCSDS_OEM_VERS" and value == "2.0"
    k += 1
    header: Dict[str, str] = {}
    while lines[k].startswith("COMMENT"):
        k += 1
    for want in ("CREATION_DATE", "ORIGINATOR"):
        key, value = keyword(lines[k])
        assert key == want
        header[key] = value
        k += 1
    epoch_mjd(header["CREATION_DATE"])
    blocks = []
    while k < len(lines):
        assert lines[k] == "META_START", lines[k]
        k += 1
        meta: Dict[str, str] = {}
        last = -1
        while lines[k].startswith("COMMENT"):
            k += 1
        while lines[k] != "META_STOP":
            key, value = keyword(lines[k])
            assert key in METADATA_ORDER and key not in meta, key
            assert METADATA_ORDER.index(key) > last, f"{key} out of order"
            last = METADATA_ORDER.index(key)
            meta[key] = value
            k += 1
        k += 1
        assert REQUIRED <= set(meta)
        comments, data = [], []
        while k < len(lines) and lines[k].startswith("COMMENT"):
            comments.append(lines[k][len("COMMENT"):].strip())
            k += 1
        while k < len(lines) and lines[k] != "META_START":
            fields = lines[k].split()
            assert len(fields) in (7, 10), lines[k]
            assert all(NUMBER.match(f) for f in fields[1:]), lines[k]
            data.append((fields[0], [float(f) for f in fields[1:7]]))
            k += 1
        assert data, "a block without data lines"
        epochs = [epoch_mjd(e) for e, _ in data]
        assert all(a < b for a, b in zip(epochs, epochs[1:])), "epochs not increasing"
        assert epoch_mjd(meta["START_TIME"]) <= epochs[0] and epochs[-1] <= epoch_mjd(meta["STOP_TIME"])
        blocks.append({"meta": meta, "comments": comments, "data": data, "epochs": epochs})
    assert blocks
    return {"header": header, "blocks": blocks}


def read_dump(path) -> Dict[int, List[List[float]]]:
    """The rows of a --dump file by their arc_line, in order."""
    arcs: Dict[int, List[List[float]]] = {}
    with open(path, newline="") as f:
        for row in csv.reader(l for l in f if not l.startswith("#")):
            if row[0] == "ship":
                continue
            arcs.setdefault(int(row[9]), []).append([float(x) for x in row[1:9]])
    return arcs


@pytest.fixture(scope="module")
def written(samples, tmp_path_factory):
    """vestra-report --dump and --oem of every sample: name -> (dump folder, oem folder)."""
    out = {}
    for name, sample in samples.items():
        d = tmp_path_factory.mktemp("oem-" + name)
        r = subprocess.run([REPORT, "-q", "--catalogue", str(sample.catalogue), "--dump", str(d / "csv"),
                            "--oem", str(d / "oem"), str(sample.solution)], capture_output=True, text=True,
                           timeout=300)
        assert r.returncode == 0, r.stderr
        out[name] = (d / "csv", d / "oem")
    return out


@pytest.mark.parametrize("name", ["minimal", "mining", "fleet"])
def test_every_ship_has_an_oem_whose_states_are_the_dumps(name, written):
    csv_dir, oem_dir = written[name]
    dumps = sorted(p.name[:-4] for p in csv_dir.glob("ship-*.csv"))
    assert sorted(p.name[:-4] for p in oem_dir.glob("ship-*.oem")) == dumps
    assert dumps or name == "minimal"  # its ship launches and stops: no flight
    for ship in dumps:
        oem = read_oem((oem_dir / (ship + ".oem")).read_text())
        arcs = read_dump(csv_dir / (ship + ".csv"))
        assert len(oem["blocks"]) == len(arcs)
        for block, (line, rows) in zip(oem["blocks"], arcs.items()):
            meta = block["meta"]
            assert (meta["CENTER_NAME"], meta["REF_FRAME"], meta["TIME_SYSTEM"]) == ("SUN", "ECLIPJ2000", "TDB")
            assert meta["OBJECT_ID"] == ship.upper()
            assert f"(line {line})" in block["comments"][0]
            assert len(block["data"]) == len(rows)
            for (_, state), epoch, row in zip(block["data"], block["epochs"], rows):
                assert state == row[1:7]  # 17 digits each: the same doubles
                assert abs(epoch - fractions.Fraction(row[0])) * 86400 <= fractions.Fraction(1, 10**6)


def test_the_epochs_are_those_of_the_calendar():
    # Leap years of the Gregorian calendar, midnight and a microsecond past it.
    assert epoch_mjd("2000-01-01T12:00:00.000000") == fractions.Fraction(103089, 2)
    assert epoch_mjd("2000-060T00:00:00") == epoch_mjd("2000-02-29T00:00:00") == 51603
    assert epoch_mjd("1900-03-01T00:00:00") - epoch_mjd("1900-02-28T00:00:00") == 1


def test_report_to_oem_is_the_file_of_the_ship(samples, catalogues, written):
    report = vestra.verify(samples["fleet"].solution, catalogues["fleet"])
    _, oem_dir = written["fleet"]
    undated = lambda t: [l for l in t.split("\n") if not l.startswith("CREATION_DATE")]  # noqa: E731
    for ship in (1, 3):
        text = report.to_oem(ship)
        read_oem(text)
        assert undated(text) == undated((oem_dir / f"ship-{ship}.oem").read_text())
    with pytest.raises(TypeError):
        report.to_oem()
    with pytest.raises(ValueError):
        report.to_oem(99)
