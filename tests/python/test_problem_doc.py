"""vestra.CONSTANTS holds the doubles docs/problem.md lists, to the bit, and nothing it does not list."""

from __future__ import annotations

import re
import struct

import vestra
from conftest import SOURCE_DIR

ROW = re.compile(r"^\|(?P<quantity>[^|]*)\|(?P<value>[^|]*)\|[^|]*\|\s*`[^`]+`\s*\|\s*`(?P<key>[^`]+)`\s*\|\s*$")
INDEXED = re.compile(r"^(?P<name>\w+)\[(?P<k>\d+)\]$")


def page_rows():
    text = (SOURCE_DIR / "docs" / "problem.md").read_text()
    return [m.groupdict() for m in map(ROW.match, text.splitlines()) if m]


def bits(x: float) -> bytes:
    return struct.pack("<d", x)


def test_every_constant_of_the_page_is_the_modules_own_double_and_every_key_is_listed_once():
    listed = []
    for row in page_rows():
        key = row["key"]
        m = INDEXED.match(key)
        got = vestra.CONSTANTS[m["name"]][int(m["k"])] if m else vestra.CONSTANTS[key]
        assert bits(float(row["value"].strip())) == bits(float(got)), key
        assert type(got) is (int if row["value"].strip().lstrip("-").isdigit() else float), key
        listed.append(key)
    assert len(listed) == len(set(listed))
    every = set()
    for name, value in vestra.CONSTANTS.items():
        every |= {f"{name}[{k}]" for k in range(len(value))} if isinstance(value, tuple) else {name}
    assert set(listed) == every
