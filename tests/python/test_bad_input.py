"""Bad input is a Python exception with a clear message; a broken rule is a report.

Every kind of bad input (a catalogue that is missing, not a file or not a
catalogue, a solution that cannot be read, a closed file, an argument of the
wrong type or value) raises the exception named in the table, whose message
says what is wrong; solutions that break the rules in every way the reader
knows, including bytes that are not text at all, give reports. A catalogue
keeps what it loaded when its file changes or goes away.
"""

from __future__ import annotations

import copy
import io
import os
import pickle

import pytest

import vestra

# ---- the catalogue


def catalogue_bytes(samples) -> bytes:
    return samples["mining"].catalogue.read_bytes()


def lines_of(data: bytes):
    return data.split(b"\n")


BROKEN_CATALOGUES = [
    # name, what the file holds, the record named
    ("empty", lambda d: b"", 1),
    ("header-only", lambda d: lines_of(d)[0] + b"\n", 1),
    ("first-hundred-records", lambda d: b"\n".join(lines_of(d)[:101]), 101),
    ("letters-in-record-17", lambda d: b"\n".join(
        lines_of(d)[:17] + [lines_of(d)[17].replace(b" ", b" abc ", 1)] + lines_of(d)[18:]), 17),
    ("nan-in-record-5", lambda d: b"\n".join(
        lines_of(d)[:5] + [lines_of(d)[5].replace(lines_of(d)[5].split()[3], b"nan")] + lines_of(d)[6:]), 5),
    ("binary", lambda d: bytes(range(256)) * 64, 1),
]


@pytest.mark.parametrize("name,content,record", BROKEN_CATALOGUES, ids=[c[0] for c in BROKEN_CATALOGUES])
def test_a_file_that_is_not_a_catalogue_raises_catalogue_error(name, content, record, samples, tmp_path):
    path = tmp_path / name
    path.write_bytes(content(catalogue_bytes(samples)))
    with pytest.raises(vestra.CatalogueError, match=f"record {record} is missing or malformed") as e:
        vestra.Catalogue.load(path)
    assert isinstance(e.value, ValueError)
    assert (e.value.path, e.value.record, e.value.code) == (str(path), record, "ErrorA00")
    assert str(path) in str(e.value)
    again = pickle.loads(pickle.dumps(e.value))  # as it comes back from another process
    assert (type(again), str(again), again.path, again.record, again.code) == \
        (vestra.CatalogueError, str(e.value), str(path), record, "ErrorA00")


CATALOGUE_PATHS = [
    ("missing", lambda t: t / "nowhere.txt", FileNotFoundError, "nowhere.txt"),
    ("folder", lambda t: t, IsADirectoryError, "Is a directory"),
    ("none", lambda t: None, TypeError, "must be a path .* not None"),
    ("number", lambda t: 7, TypeError, "must be a path .* not int"),
    ("bytes-of-a-file", lambda t: b"ID H a(AU)\n", TypeError, "must be a path .* not bytes"),
    ("text-of-a-file", lambda t: "ID H a(AU)\n1 0 2.5", ValueError, "text of a file, not a path"),
]


@pytest.mark.parametrize("name,path,error,message", CATALOGUE_PATHS, ids=[c[0] for c in CATALOGUE_PATHS])
def test_a_catalogue_that_cannot_be_read_raises(name, path, error, message, tmp_path):
    with pytest.raises(error, match=message):
        vestra.Catalogue.load(path(tmp_path))


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads files whatever their mode")
def test_an_unreadable_catalogue_raises_permission_error(samples, tmp_path):
    path = tmp_path / "locked.txt"
    path.write_bytes(catalogue_bytes(samples))
    path.chmod(0)
    with pytest.raises(PermissionError):
        vestra.Catalogue.load(path)


def test_the_objects_are_made_by_their_functions_only_and_never_change(samples, catalogues):
    c = catalogues["mining"]
    r = vestra.verify(samples["mining"].solution, c)
    s = vestra.Solution.load(samples["mining"].solution)
    for cls in (vestra.Catalogue, vestra.Solution, vestra.Report):
        with pytest.raises(TypeError, match="use vestra|come from"):
            cls()
    for obj, attribute in ((c, "path"), (s, "name"), (r, "valid"), (c, "other")):
        with pytest.raises(AttributeError, match="immutable"):
            setattr(obj, attribute, 1)
    with pytest.raises(AttributeError):
        r.verdict.code = "Error000"
    with pytest.raises(TypeError, match="not pickled"):
        pickle.dumps(c)
    with pytest.raises(TypeError, match="not pickled"):
        pickle.dumps(r)
    assert pickle.loads(pickle.dumps(s)) == s
    assert copy.copy(c) is c and copy.deepcopy(r) is r


def test_a_catalogue_keeps_what_it_loaded_when_its_file_changes_or_goes(samples, tmp_path):
    path = tmp_path / "catalogue.txt"
    path.write_bytes(catalogue_bytes(samples))
    catalogue = vestra.Catalogue.load(path)
    before = vestra.verify(samples["mining"].solution, catalogue).to_dict()
    assert before["valid"]

    path.write_bytes(b"ID H a(AU) e i(deg) Omega(deg) omega(deg) M(deg)\n1 2 3\n")
    assert vestra.verify(samples["mining"].solution, catalogue).to_dict() == before
    with pytest.raises(vestra.CatalogueError):
        vestra.Catalogue.load(path)  # loading again reads the file as it is now
    path.unlink()
    assert vestra.verify(samples["mining"].solution, catalogue).to_dict() == before
    assert catalogue.path == str(path) and catalogue.asteroids == 60000


# ---- the solution


def test_a_solution_that_cannot_be_read_raises(samples, catalogues, tmp_path):
    c = catalogues["mining"]
    with pytest.raises(FileNotFoundError, match="nowhere.txt"):
        vestra.verify(tmp_path / "nowhere.txt", c)
    with pytest.raises(FileNotFoundError, match="Result.txt"):
        vestra.verify(tmp_path, c)  # a folder stands for its Result.txt
    with pytest.raises(FileNotFoundError):
        vestra.Solution.load(str(tmp_path / "gone"))


def test_a_solution_read_before_its_file_was_deleted_is_verified_from_its_bytes(samples, catalogues, tmp_path):
    path = tmp_path / "Result.txt"
    path.write_text(samples["mining"].text)
    solution = vestra.Solution.load(path)
    with open(path, "rb") as still_open:
        path.unlink()
        from_open = vestra.verify(still_open, catalogues["mining"])
    assert vestra.verify(solution, catalogues["mining"]).valid and from_open.valid
    with pytest.raises(FileNotFoundError):
        vestra.verify(path, catalogues["mining"])


def test_a_closed_file_raises_value_error(samples, catalogues):
    f = open(samples["mining"].solution, "rb")
    f.close()
    with pytest.raises(ValueError, match="the file is closed"):
        vestra.verify(f, catalogues["mining"])
    with pytest.raises(ValueError, match="the file is closed"):
        vestra.Solution.load(f)


WRONG_ARGUMENTS = [
    # what is called, the exception, its message
    ("solution None", lambda s, c: vestra.verify(None, c), TypeError, "solution must be .* not None"),
    ("solution int", lambda s, c: vestra.verify(12, c), TypeError, "solution must be .* not int"),
    ("solution list", lambda s, c: vestra.verify([s], c), TypeError, "solution must be .* not list"),
    ("catalogue None", lambda s, c: vestra.verify(s, None), TypeError, "catalogue must be .* not None"),
    ("catalogue a solution", lambda s, c: vestra.verify(s, vestra.Solution.load(s)), TypeError,
     "catalogue must be .* not Solution"),
    ("arguments swapped", lambda s, c: vestra.verify(c, s), TypeError, "catalogue must be|solution must be"),
    ("mode None", lambda s, c: vestra.verify(s, c, None), TypeError, "mode must be 'all' or 'first'"),
    ("mode unknown", lambda s, c: vestra.verify(s, c, "every"), ValueError, "mode must be 'all' or 'first', not 'every'"),
    ("ship str", lambda s, c: vestra.verify_ship(s, c, "1"), TypeError, "ship must be an int"),
    ("ship float", lambda s, c: vestra.verify_ship(s, c, 1.0), TypeError, "ship must be an int"),
    ("ship bool", lambda s, c: vestra.verify_ship(s, c, True), TypeError, "not bool"),
    ("ship 0", lambda s, c: vestra.verify_ship(s, c, 0), ValueError, "ship IDs start at 1"),
    ("ship -2", lambda s, c: vestra.verify_ship(s, c, -2), ValueError, "ship IDs start at 1"),
    ("ship beyond the file", lambda s, c: vestra.verify_ship(s, c, 2), ValueError, "no ship 2: the reader finds 1 ship"),
    ("ship beyond int", lambda s, c: vestra.verify_ship(s, c, 2**40), ValueError, "out of range"),
    ("threads negative", lambda s, c: vestra.verify(s, c, threads=-1), ValueError, "threads must be 0"),
    ("threads float", lambda s, c: vestra.verify_ship(s, c, 1, threads=2.0), TypeError, "threads must be an int"),
    ("threads bool", lambda s, c: vestra.verify(s, c, threads=True), TypeError, "not bool"),
    ("text None", lambda s, c: vestra.Solution.from_text(None), TypeError, "text must be str or bytes"),
    ("name int", lambda s, c: vestra.Solution.from_text("", name=3), TypeError, "name must be a str"),
    ("bytes to load", lambda s, c: vestra.Solution.load(b"1 0 64328"), TypeError, "Solution.from_text"),
    ("text to load", lambda s, c: vestra.Solution.load(open(s).read()), ValueError, "text of a file.*Solution.from_text"),
    ("text to verify", lambda s, c: vestra.verify(open(s).read(), c), ValueError, "text of a file.*Solution.from_text"),
    ("a line of text to verify_ship", lambda s, c: vestra.verify_ship(open(s).readline(), c, 1), ValueError,
     "text of a file.*Solution.from_text"),
    ("one line too long for a path", lambda s, c: vestra.Solution.load(open(s).readline().strip() * 3), ValueError,
     "text of a file.*Solution.from_text"),
    ("trajectory of no ship", lambda s, c: vestra.verify(s, c).trajectory(3), ValueError, "no ship 3"),
    ("closest calls negative", lambda s, c: vestra.verify(s, c).closest_calls(-1), ValueError, "must not be negative"),
]


@pytest.mark.parametrize("name,call,error,message", WRONG_ARGUMENTS, ids=[w[0] for w in WRONG_ARGUMENTS])
def test_a_wrong_argument_raises(name, call, error, message, samples, catalogues):
    with pytest.raises(error, match=message):
        call(str(samples["mining"].solution), catalogues["mining"])


BROKEN_SOLUTIONS = [
    # name, bytes, the verdict's code
    ("empty", b"", "ErrorA02"),
    ("one line break", b"\n", "ErrorA09"),
    ("binary", bytes(range(256)) * 16, "ErrorA09"),
    ("NUL bytes", b"1 0 64328\x00 1 2 3 4 5 6 2000", "ErrorA09"),
    ("not UTF-8", "1 0 64328 1 2 3 4 5 6 2000\n1 0 64328 1 2 3 4 5 6 \xe9\xff".encode("latin-1"), None),
    ("a long line", b"1 0 " + b"9" * 3_000_000, None),
    ("letters", b"launch at dawn\nland at dusk", "ErrorA09"),
]


@pytest.mark.parametrize("name,data,code", BROKEN_SOLUTIONS, ids=[b[0] for b in BROKEN_SOLUTIONS])
@pytest.mark.parametrize("mode", ["first", "all"])
def test_a_broken_solution_is_a_report_not_an_exception(name, data, code, mode, catalogues):
    report = vestra.verify(data, catalogues["mining"], mode)
    assert not report.valid and report.findings
    assert report.verdict.code == report.findings[0].code
    if code is not None:
        assert report.verdict.code == code
    assert report.to_dict()["verdict"]["code"] == report.verdict.code
    ship = vestra.verify_ship(data, catalogues["mining"], 1, mode) if vestra.Solution.from_text(data).ships else None
    assert ship is None or not ship.valid


def test_text_and_its_file_give_the_same_report_but_for_the_name(samples, catalogues):
    path = samples["mining"].solution
    by_path = vestra.verify(str(path), catalogues["mining"]).to_dict()
    for solution in (vestra.Solution.from_text(samples["mining"].text, name=str(path)),
                     vestra.Solution.load(io.BytesIO(path.read_bytes()))):
        d = vestra.verify(solution, catalogues["mining"]).to_dict()
        d["solution"] = str(path)
        assert d == by_path
