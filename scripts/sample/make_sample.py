#!/usr/bin/env python3
# Writes the sample directory that ships with Dialboard: sample/init,
# sample/select.0, sample/select.1, sample/intro and one advertisement
# sample/fileNNNN per board.
#
# Every board, sysop, town-and-board pairing and advertisement here is
# fictional and written for this sample. Telephone numbers are all in the
# 555-01NN range, which is reserved for fiction in every area code.
#
# Run from the repository root:  python3 scripts/sample/make_sample.py
# The board data is in sample_boards.py, the art in sample_art.py, the
# checks in sample_checks.py.
# The output is byte-for-byte the same on every run; the checks at the
# end read the files back and fail loudly when the data breaks the format.

import os
import re
import struct

from sample_art import *  # noqa: F401,F403 (advertisements)
from sample_boards import *  # noqa: F401,F403 (board data)
from sample_checks import check
from sample_format import *  # noqa: F401,F403

# ---------------------------------------------------------------------------
# The introduction.

def make_intro(count):
    art = Art(b"\r\n")
    fr = A(B, K, True)
    inner = 76
    art.line((fr, "\u2554" + "\u2550" * inner + "\u2557"))
    logo = big_text("DIALBOARD")
    colours = [A(Y, K, True), A(Y, K, True), A(Y)]
    for r in range(3):
        art.line((fr, "\u2551"), *centred(logo[r], inner, colours[r]), (fr, "\u2551"))
    art.line((fr, "\u2551"), *centred("T h e   B B S   D i r e c t o r y", inner,
                                      A(C, K, True)), (fr, "\u2551"))
    art.line((fr, "\u255a" + "\u2550" * inner + "\u255d"))
    shade = "\u2591" * 12 + "\u2592" * 12 + "\u2593" * 12 + "\u2588" * 6
    art.line((A(B), " " + shade), (A(B), shade[::-1][:36]))
    art.blank()
    art.line((A(W, K, True), "  Welcome, caller!"))
    art.line((A(W), "  This directory lists %d bulletin board systems, each with its own" % count))
    art.line((A(W), "  advertisement. Every board here is fictional sample data: the names,"))
    art.line((A(W), "  the sysops and the 555 telephone numbers are all made up."))
    art.blank()
    key, what = A(Y, K, True), A(W)
    art.line((A(C, K, True), "  How to use the directory:"))
    art.line((key, "     Up, Down    "), (what, "move through the list of boards"))
    art.line((key, "     Enter       "), (what, "read the highlighted board's advertisement"))
    art.line((key, "     S           "), (what, "select the kinds of boards you want to see"))
    art.line((key, "     Esc         "), (what, "leave a screen, or leave the directory"))
    art.blank()
    art.line((A(W), "  Tip: with nothing selected, every board is listed."))
    art.line((A(B), " " + shade), (A(B), shade[::-1][:36]))
    art.reset()
    return art.finish()


# ---------------------------------------------------------------------------
# Selection pages.

def make_select(heading, columns, left, right):
    lines = []

    def text(col, row, s):
        lines.extend([str(col), str(row), s])

    text((80 - len(heading)) // 2 + 1, 3, heading)
    text(5, 5, columns[0])
    text(5, 6, "-" * len(columns[0]))
    text(45, 5, columns[1])
    text(45, 6, "-" * len(columns[1]))
    lines.append("--options--")
    for n, (_, bit, label) in enumerate(left):
        lines.extend([str(7 + n), str(1 << bit), label])
    lines.append("--options--")
    for n, (_, bit, label) in enumerate(right):
        lines.extend([str(7 + n), str(1 << bit), label])
    return ("\n".join(lines) + "\n").encode("ascii")


# ---------------------------------------------------------------------------

def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    boards = make_boards()
    os.makedirs(OUT, exist_ok=True)
    # a shorter board list must not leave old advertisements behind
    for old in os.listdir(OUT):
        if re.fullmatch(r"file\d{4}", old) and int(old[4:]) >= len(boards):
            os.remove(os.path.join(OUT, old))

    init = struct.pack("<h", len(boards))
    for b in boards:
        init += struct.pack("<35sIII", b.name.encode("cp437"), b.page0, b.page1, 0)
    write("init", init)
    write("select.0", make_select("Choose the kinds of boards you want",
                                  ("TOPICS", "COMPUTERS"), PAGE0_LEFT, PAGE0_RIGHT))
    write("select.1", make_select("Choose services and a region",
                                  ("ACCESS & SERVICES", "REGION"), PAGE1_LEFT, PAGE1_RIGHT))
    write("intro", make_intro(len(boards)))
    for b in boards:
        write("file%04d" % b.idx, make_ad(b))
    check(boards)
    print("wrote %d boards to %s" % (len(boards), OUT))


if __name__ == "__main__":
    main()
