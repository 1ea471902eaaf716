#!/usr/bin/env python3
"""Writes the property-list fixtures of this folder with Python's plistlib, a
writer independent of the program. Run once; the files are committed, and
README.md says what each one holds. Where plistlib cannot write a value (an
integer beyond its range, a file's encoding or line ends), its output is
changed afterwards as stated beside the file."""

import datetime
import os
import plistlib

HERE = os.path.dirname(os.path.abspath(__file__))


def save(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def xml(value):
    return plistlib.dumps(value, fmt=plistlib.FMT_XML, sort_keys=True)


def binary(value):
    return plistlib.dumps(value, fmt=plistlib.FMT_BINARY, sort_keys=True)


def both(stem, value):
    save(stem + ".xml.plist", xml(value))
    save(stem + ".binary.plist", binary(value))


EVERY_KIND = {
    "true": True,
    "false": False,
    "zero": 0,
    "one": 1,
    "minus one": -1,
    "255": 255,
    "256": 256,
    "65536": 65536,
    "2^32": 2**32,
    "smallest": -(2**63),
    "largest": 2**63 - 1,
    "tenth": 0.1,
    "minus zero": -0.0,
    "huge": 1e300,
    "tiny": 5e-324,
    "infinity": float("inf"),
    "minus infinity": float("-inf"),
    "nan": float("nan"),
    "text": "menu bar",
    "japanese": "メニューバー ✓",
    "emoji": "\U0001F550 clock",
    "tab and line feed": "a\tb\nc",
    "markup": "<a & b>",
    "empty text": "",
    "date": datetime.datetime(2024, 2, 29, 12, 34, 56),
    # The first and the last second of 32 bits from 2001-01-01.
    "first date": datetime.datetime(1932, 12, 13, 20, 45, 52),
    "last date": datetime.datetime(2069, 1, 19, 3, 14, 7),
    "data": bytes(range(256)),
    "empty data": b"",
    "array": [1, "two", [3.0], {}],
    "empty array": [],
    "dictionary": {"flag": False, "count": 3, "nested": {"deeper": ["x"]}},
    "empty dictionary": {},
}

both("every-kind", EVERY_KIND)

# Only the binary form holds these: a keyed-archive reference, a date with a
# fraction of a second, a CR in a string (plistlib's XML writer turns it into LF).
save("binary-only.binary.plist", binary({
    "reference": plistlib.UID(7),
    "one and a half seconds": datetime.datetime(2001, 1, 1, 0, 0, 1, 500000),
    "before the reference date": datetime.datetime(2000, 12, 31, 23, 59, 58, 250000),
    "crlf": "one\r\ntwo",
    "control": "\x01",
}))


def nested(levels):
    value = 1
    for _ in range(levels):
        value = [value]
    return {"deep": value}


# The top-level dictionary is one level: 255 arrays inside it make 256.
both("depth-256", nested(255))
both("depth-257", nested(256))

# XML text as editors leave it: CRLF line ends throughout, a UTF-8 byte-order
# mark, an ISO-8859-1 declaration.
save("crlf-line-ends.xml.plist",
     xml({"text": "one\ntwo", "number": 5}).replace(b"\n", b"\r\n"))
save("byte-order-mark.xml.plist", b"\xef\xbb\xbf" + xml({"name": "時計", "number": 5}))
save("iso-8859-1.xml.plist",
     xml({"name": "café", "number": 5}).decode("utf-8")
     .replace('encoding="UTF-8"', 'encoding="ISO-8859-1"').encode("iso-8859-1"))

# Values neither form can hold, each beside ordinary entries.
ORDINARY = {"hoverRevealEnabled": True, "confirmedOSVersion": "14.5.0"}


def refused(stem, key, value):
    both(stem, dict(ORDINARY, **{key: value}))


refused("integer-2pow63", "big", 2**63)
refused("integer-2pow64-minus-1", "big", 2**64 - 1)

# Dates of any year, each beside ordinary entries: the binary form holds the
# seconds from 2001-01-01 as a double, the XML form the text of the date.
for stem, when in (
    ("date-just-before", datetime.datetime(1932, 12, 13, 20, 45, 51)),
    ("date-just-after", datetime.datetime(2069, 1, 19, 3, 14, 8)),
    ("date-2100", datetime.datetime(2100, 1, 1)),
    ("date-1900", datetime.datetime(1900, 1, 1)),
    ("date-0001", datetime.datetime(1, 1, 1)),
    ("date-4001", datetime.datetime(4001, 1, 1)),
    ("date-9999", datetime.datetime(9999, 12, 31)),
):
    both(stem, dict(ORDINARY, when=when))

# Fractions of a second: the binary form keeps them; plistlib's XML writer
# leaves them out (the whole second is written).
both("date-fractions", dict(ORDINARY, **{
    "year 1 and a quarter second": datetime.datetime(1, 1, 1, 0, 0, 0, 250000),
    "before the reference date": datetime.datetime(2000, 12, 31, 23, 59, 58, 250000),
    "2100 and 123456 microseconds": datetime.datetime(2100, 1, 1, 0, 0, 0, 123456),
    "last half second of 9999": datetime.datetime(9999, 12, 31, 23, 59, 59, 500000),
}))

# plistlib writes no integer beyond 2^64 - 1 or below -2^63: 2^64 - 1 is
# written and then replaced, in the text and in its 16 bytes.
MARK = 2**64 - 1
for stem, value in (("integer-10pow30", 10**30), ("integer-below-smallest", -(2**63) - 1)):
    save(stem + ".xml.plist",
         xml(dict(ORDINARY, big=MARK)).replace(str(MARK).encode(), str(value).encode()))
    old = b"\x14" + MARK.to_bytes(16, "big", signed=True)
    new = b"\x14" + value.to_bytes(16, "big", signed=True)
    data = binary(dict(ORDINARY, big=MARK))
    assert data.count(old) == 1
    save(stem + ".binary.plist", data.replace(old, new))
