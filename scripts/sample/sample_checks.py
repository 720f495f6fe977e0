# Checks on the written sample: read the files back the way the program
# will, and fail loudly when the data breaks the format.

import os
import re
import struct

from sample_boards import *  # noqa: F401,F403
from sample_format import *  # noqa: F401,F403

def read(name):
    with open(os.path.join(OUT, name), "rb") as f:
        return f.read()


def text_lines(data, name):
    """Returns the visible width of each line of an ANSI file, up to its
    Ctrl+Z, and fails on anything the viewer is not meant to get."""
    end = data.index(b"\x1a")
    body = data[:end]
    assert b"\x1a" not in body
    widths, w, i = [], 0, 0
    while i < len(body):
        c = body[i]
        if c == 0x1B:
            m = re.match(rb"\x1b\[([0-9;]*)([mC])", body[i:])
            assert m, (name, body[i:i + 8])
            if m.group(2) == b"C":
                w += int(m.group(1) or 1)
            else:
                for p in m.group(1).split(b";"):
                    v = int(p or 0)
                    assert v in (0, 1, 5) or 30 <= v <= 37 or 40 <= v <= 47, (name, v)
            i += m.end()
            continue
        if c == 0x0D:
            assert body[i + 1:i + 2] == b"\n", name
        elif c == 0x0A:
            widths.append(w)
            w = 0
        else:
            assert c >= 0x20, (name, c)
            w += 1
        i += 1
    if w:
        widths.append(w)
    assert all(x <= VISIBLE_MAX for x in widths), (name, widths)
    return widths


def parse_select(data, name):
    lines = data.decode("ascii").split("\n")
    assert lines[-1] == "", name
    lines = lines[:-1]
    for ln in lines:
        assert len(ln) <= SELECT_LINE_MAX, (name, ln)
    sections, cur = [], []
    for ln in lines:
        if ln == "--options--":
            sections.append(cur)
            cur = []
        else:
            cur.append(ln)
    sections.append(cur)
    assert len(sections) == 3, name
    for s in sections:
        assert len(s) % 3 == 0, name
    for n in range(0, len(sections[0]), 3):
        col, row, t = int(sections[0][n]), int(sections[0][n + 1]), sections[0][n + 2]
        assert 3 <= row <= 6 and col >= 1 and col + len(t) - 1 <= 80, (name, t)
    bits = 0
    for side, labelcol in ((sections[1], 5), (sections[2], 45)):
        rows = set()
        for n in range(0, len(side), 3):
            row, mask, label = int(side[n]), int(side[n + 1]), side[n + 2]
            assert 6 <= row <= 21 and row not in rows, (name, row)
            rows.add(row)
            assert 0 < mask < 1 << 32 and mask & (mask - 1) == 0, (name, mask)
            assert not bits & mask, (name, mask)
            bits |= mask
            assert len(label) <= 33 and labelcol + len(label) - 1 <= 80, (name, label)
    return bits


def check(boards):
    init = read("init")
    count = struct.unpack_from("<h", init)[0]
    assert count == len(boards) and len(init) == 2 + RECORD_SIZE * count
    pages = [parse_select(read("select.0"), "select.0"),
             parse_select(read("select.1"), "select.1")]
    used = [{}, {}]
    names = []
    for n in range(count):
        rec = init[2 + RECORD_SIZE * n:2 + RECORD_SIZE * (n + 1)]
        raw = rec[:35]
        assert b"\0" in raw and raw.index(b"\0") <= NAME_MAX
        assert raw[raw.index(b"\0"):] == b"\0" * (35 - raw.index(b"\0"))
        names.append(raw[:raw.index(b"\0")])
        m0, m1, group = struct.unpack_from("<III", rec, 35)
        assert group == 0
        for p, m in enumerate((m0, m1)):
            assert m & ~pages[p] == 0, (names[-1], p, hex(m))
            for bit in range(32):
                if m >> bit & 1:
                    used[p][bit] = used[p].get(bit, 0) + 1
    for p in range(2):
        for bit in range(32):
            if pages[p] >> bit & 1:
                assert used[p].get(bit, 0) >= 2, ("category with too few boards", p, bit)
    assert len(set(names)) == count, "board names must differ"
    assert any(len(x) == NAME_MAX for x in names)
    assert sum(any(c > 127 for c in x) for x in names) >= 2

    intro = text_lines(read("intro"), "intro")
    assert len(intro) <= SCREEN_TEXT_ROWS
    long_count = 0
    for b in boards:
        name = "file%04d" % b.idx
        widths = text_lines(read(name), name)
        if b.layout:
            assert 30 <= len(widths) <= 40, (name, len(widths))
            long_count += 1
        else:
            assert len(widths) <= SCREEN_TEXT_ROWS, (name, len(widths))
        ad = read(name)
        assert b.name.encode("cp437") in ad or b.name.upper().encode("cp437") in ad, name
    assert 4 <= long_count <= 5
    assert not os.path.exists(os.path.join(OUT, "file%04d" % count))
