# The sample's ANSI art: a small ANSI writer and the layouts that draw each
# board's advertisement from its data.

import struct
import unicodedata

from sample_boards import *  # noqa: F401,F403 (the boards' data and wordings)
from sample_format import *  # noqa: F401,F403

# ---------------------------------------------------------------------------
# ANSI writer. Attributes are (foreground, background, bright, blink); SGR
# sequences are emitted only on change, with a reset when bright or blink
# must go off, the way the DOS-era drawing programs did it.

K, R, G, Y, B, M, C, W = range(8)
DEFAULT = (W, K, False, False)


def A(fg, bg=K, hi=False, blink=False):
    return (fg, bg, hi, blink)


class Art:
    def __init__(self, eol=b"\r\n"):
        self.buf = bytearray()
        self.cur = None  # unknown at the start of the file
        self.eol = eol

    def sgr(self, a):
        if a == self.cur:
            return
        fg, bg, hi, bl = a
        if self.cur is None or (self.cur[2] and not hi) or (self.cur[3] and not bl):
            codes, base = ["0"], DEFAULT
        else:
            codes, base = [], self.cur
        if hi and not base[2]:
            codes.append("1")
        if bl and not base[3]:
            codes.append("5")
        if fg != base[0]:
            codes.append(str(30 + fg))
        if bg != base[1]:
            codes.append(str(40 + bg))
        self.buf += ("\x1b[" + ";".join(codes) + "m").encode("ascii")
        self.cur = a

    def put(self, *segs):
        for s in segs:
            if isinstance(s, int):  # cursor forward
                self.buf += b"\x1b[%dC" % s
            else:
                attr, text = s
                self.sgr(attr)
                self.buf += text.encode("cp437")

    def line(self, *segs):
        self.put(*segs)
        self.buf += self.eol

    def blank(self):
        self.buf += self.eol

    def reset(self):
        self.buf += b"\x1b[0m"
        self.cur = DEFAULT

    def finish(self, trailer=b""):
        return bytes(self.buf) + b"\x1a" + trailer


def vlen(segs):
    return sum(s if isinstance(s, int) else len(s[1]) for s in segs)


def pad(segs, width, attr):
    n = width - vlen(segs)
    assert n >= 0, (segs, width)
    return list(segs) + ([(attr, " " * n)] if n else [])


def centred(text, width, attr, fill_attr=None):
    fill_attr = fill_attr or attr
    left = (width - len(text)) // 2
    right = width - len(text) - left
    assert left >= 0, text
    return [(fill_attr, " " * left), (attr, text), (fill_attr, " " * right)]


# 5x5 letters drawn two pixel rows per text row with half blocks.
FONT = {
    "A": [".###.", "#...#", "#####", "#...#", "#...#"],
    "B": ["####.", "#...#", "####.", "#...#", "####."],
    "C": [".####", "#....", "#....", "#....", ".####"],
    "D": ["####.", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "####.", "#....", "#####"],
    "F": ["#####", "#....", "####.", "#....", "#...."],
    "G": [".####", "#....", "#..##", "#...#", ".####"],
    "H": ["#...#", "#...#", "#####", "#...#", "#...#"],
    "I": ["#####", "..#..", "..#..", "..#..", "#####"],
    "J": ["..###", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "###..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "####.", "#....", "#...."],
    "Q": [".###.", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "####.", "#..#.", "#...#"],
    "S": [".####", "#....", ".###.", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#.#.#", "##.##", "#...#"],
    "X": ["#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
    "Y": ["#...#", ".#.#.", "..#..", "..#..", "..#.."],
    "Z": ["#####", "...#.", "..#..", ".#...", "#####"],
}


def big_text(word):
    """Returns three strings of half blocks spelling `word`."""
    rows = ["", "", ""]
    for n, ch in enumerate(word):
        glyph = FONT[ch] + ["....."]
        for r in range(3):
            top, bottom = glyph[2 * r], glyph[2 * r + 1]
            for t, u in zip(top, bottom):
                rows[r] += {("#", "#"): "\u2588", ("#", "."): "\u2580",
                            (".", "#"): "\u2584", (".", "."): " "}[(t, u)]
            if n + 1 < len(word):
                rows[r] += " "
    return rows


def initials(name):
    skip = {"The", "Le", "&"}
    letters = []
    for w in name.split():
        if w in skip:
            continue
        ch = unicodedata.normalize("NFD", w)[0].upper()
        if ch in FONT:
            letters.append(ch)
    return "".join(letters[:3])


# ---------------------------------------------------------------------------
# Advertisement layouts. Each takes a board and an Art and draws at most 22
# lines; the long ones further down draw more, on purpose, to make the
# viewer scroll.

def ad_framed(b, art):
    """Double frame on blue, name and tagline centred, info, description."""
    fr = A(C, B, True)
    inner = 76
    art.line((fr, "\u2554" + "\u2550" * inner + "\u2557"))
    art.line((fr, "\u2551"), *centred(b.name, inner, A(Y, B, True)), (fr, "\u2551"))
    art.line((fr, "\u2551"), *centred(b.tagline, inner, A(W, B)), (fr, "\u2551"))
    art.line((fr, "\u2560" + "\u2550" * inner + "\u2563"))
    lab, val = A(C, B), A(W, B, True)

    def info(l1, v1, l2, v2):
        segs = [(lab, "  %-11s" % l1), (val, "%-26s" % v1), (lab, "%-11s" % l2), (val, v2)]
        art.line((fr, "\u2551"), *pad(segs, inner, val), (fr, "\u2551"))

    info("Sysop", b.sysop, "Phone", b.phone)
    info("Speed", b.speed, "Hours", b.hours)
    info("Location", b.where, "Nodes", str(b.nodes))
    art.line((fr, "\u255f" + "\u2500" * inner + "\u2562"))
    for d in description(b):
        art.line((fr, "\u2551"), *pad([(A(W, B), "  " + d)], inner, A(W, B)), (fr, "\u2551"))
    art.line((fr, "\u255a" + "\u2550" * inner + "\u255d"))
    art.line((A(Y, K, True), "  Call today:  "), (A(W, K, True), b.phone),
             (A(W, K), "   -- online since %d" % b.since))
    art.reset()
    art.blank()


def ad_banner(b, art):
    """A red bar of blocks carrying the name, info in two columns below."""
    bar = A(R)
    art.line((bar, "\u2584" * 78))
    art.line(*centred(b.name.upper(), 78, A(W, R, True)))
    art.line((bar, "\u2580" * 78))
    art.line(*centred(b.tagline, 78, A(Y, K, True)))
    art.blank()
    lab, val = A(R, K, True), A(W)

    def info(l1, v1, l2, v2):
        art.line((lab, "  %-8s" % l1), (val, "%-30s" % v1), (lab, "%-8s" % l2), (val, v2))

    info("Sysop:", b.sysop, "Phone:", b.phone)
    info("Speed:", b.speed, "Hours:", b.hours)
    info("Where:", b.where, "Lines:", str(b.nodes))
    info("Since:", str(b.since), "Cost:", b.cost)
    art.blank()
    for d in description(b):
        art.line((A(W), "   \u2219 "), (A(W, K, True), d))
    art.blank()
    pattern = ""
    for n in range(39):
        pattern += "\u2580\u2584"
    art.line((A(R, K, True), pattern))
    art.reset()


def ad_table(b, art):
    """Single-line table: a label column and a value column."""
    fr, lab, val = A(C), A(C, K, True), A(W, K, True)
    art.line((fr, " \u250c" + "\u2500" * 76 + "\u2510"))
    art.line((fr, " \u2502"), *pad([(A(Y, K, True), " " + b.name)], 76, val), (fr, "\u2502"))
    art.line((fr, " \u2502"), *pad([(A(W), " " + b.tagline)], 76, val), (fr, "\u2502"))
    art.line((fr, " \u251c" + "\u2500" * 14 + "\u252c" + "\u2500" * 61 + "\u2524"))
    rows = [("Sysop", b.sysop), ("Telephone", b.phone), ("Speed", b.speed + " baud"),
            ("Hours", b.hours), ("Nodes", str(b.nodes)), ("Location", b.where),
            ("Access", b.cost), ("Online since", str(b.since))]
    for l, v in rows:
        art.line((fr, " \u2502"), (lab, " %-13s" % l), (fr, "\u2502"),
                 *pad([(val, " " + v)], 61, val), (fr, "\u2502"))
    art.line((fr, " \u251c" + "\u2500" * 14 + "\u2534" + "\u2500" * 61 + "\u2524"))
    for d in description(b, 6):
        art.line((fr, " \u2502"), *pad([(A(W), "  " + d)], 76, A(W)), (fr, "\u2502"))
    art.line((fr, " \u2514" + "\u2500" * 76 + "\u2518"))
    # no reset: the file stops while the frame colour is still on


def ad_shaded(b, art):
    """Shaded header, text indented with cursor-forward moves; ends on a
    green bar with no reset and no final line end."""
    ramp = "\u2591\u2591\u2592\u2592\u2593\u2593\u2588"
    head = ramp + " " + b.name + " " + ramp[::-1]
    left = (78 - len(head)) // 2
    art.line(left, (A(G, K, True), head[:7]), (A(W, G, True), " " + b.name + " "),
             (A(G, K, True), head[-7:]))
    art.line(left, (A(G), "\u2580" * len(head)))
    art.line(8, (A(W), b.tagline))
    art.blank()
    art.line(4, (A(G, K, True), "Your host "), (A(W, K, True), b.sysop),
             (A(G, K, True), " welcomes you!"))
    art.line(4, (A(G, K, True), "Dial "), (A(W, K, True), b.phone),
             (A(G, K, True), " at "), (A(W, K, True), b.speed),
             (A(G, K, True), " baud"))
    art.line(4, (A(G, K, True), "Open "), (A(W, K, True), b.hours),
             (A(G, K, True), " from "), (A(W, K, True), b.where))
    art.blank()
    for n, d in enumerate(description(b)):
        art.line(6, (A(G, K, n % 2 == 0), "\u25a0 "), (A(W), d))
    art.blank()
    art.put(4, (A(G), "\u2591\u2592\u2593"), (A(W, G, True), "  Call now -- the coffee is on!  "),
            (A(G), "\u2593\u2592\u2591"), (A(K, G), "   "))


def ad_sidebar(b, art):
    """A magenta stripe down the left edge, text beside it."""
    stripe = [(A(M, K, True), "\u2588\u2593"), (A(M), "\u2592\u2591 ")]
    body = [
        [(A(M, K, True), b.name)],
        [(A(M), "\u2550" * len(b.name))],
        [(A(W), b.tagline)],
        [],
        [(A(W), "Sysop  "), (A(W, K, True), b.sysop)],
        [(A(W), "Phone  "), (A(W, K, True), b.phone), (A(W), "   ("),
         (A(W, K, True), b.speed), (A(W), ")")],
        [(A(W), "Hours  "), (A(W, K, True), b.hours)],
        [(A(W), "Where  "), (A(W, K, True), b.where), (A(W), "   nodes: "),
         (A(W, K, True), str(b.nodes))],
        [],
    ]
    body += [[(A(C, K, True), d)] for d in description(b)]
    body += [[], [(A(M, K, True), "Online since %d.  " % b.since),
                  (A(W), "Tell 'em you saw it in Dialboard!")]]
    for segs in body:
        art.line(*stripe, *segs)
    art.reset()


def ad_card(b, art):
    """A cyan card with a drop shadow, centred."""
    w = 62
    x = (79 - w - 2) // 2
    bg, sh = A(K, C), A(K, K, True)
    art.line(x, (A(W, C, True), "\u250c" + "\u2500" * (w - 2) + "\u2510"))

    def row(segs):
        art.line(x, (A(W, C, True), "\u2502"), *pad(segs, w - 2, bg),
                 (A(K, C), "\u2502"), (sh, "\u2588\u2588"))

    row(centred(b.name, w - 2, A(B, C)))
    row(centred("- " + b.tagline + " -" if len(b.tagline) < 54 else b.tagline, w - 2, bg))
    row([])
    row([(bg, "  Sysop ....... "), (A(B, C), b.sysop)])
    row([(bg, "  Telephone ... "), (A(B, C), b.phone)])
    row([(bg, "  Modems ...... "), (A(B, C), "%s baud, %d line%s" %
                                   (b.speed, b.nodes, "s" if b.nodes > 1 else ""))])
    row([(bg, "  Hours ....... "), (A(B, C), b.hours)])
    row([(bg, "  Location .... "), (A(B, C), b.where)])
    row([])
    for d in description(b, 6):
        row([(bg, " " + d)])
    art.line(x, (A(W, C, True), "\u2514"), (A(K, C), "\u2500" * (w - 2) + "\u2518"),
             (sh, "\u2588\u2588"))
    art.line(x + 2, (sh, "\u2580" * w))
    art.reset()


def ad_retro(b, art):
    """Plain dashes and stars, like a text file from the early days."""
    y = A(Y, K, True)
    art.line((y, "-=" * 39))
    tag = [(A(W, K, True), "  " + b.name)]
    if b.since >= 1992:
        tag += [(A(W), "  "), (A(R, K, True, True), "NEW!")]
    art.line(*tag)
    art.line((A(W), "  " + b.tagline))
    art.line((y, "-=" * 39))
    art.blank()
    star = (A(Y), "  * ")
    art.line(star, (A(W), "Sysop ......... "), (A(C, K, True), b.sysop))
    art.line(star, (A(W), "Number ........ "), (A(C, K, True), b.phone))
    art.line(star, (A(W), "Baud .......... "), (A(C, K, True), b.speed))
    art.line(star, (A(W), "Hours ......... "), (A(C, K, True), b.hours))
    art.line(star, (A(W), "Location ...... "), (A(C, K, True), b.where))
    art.line(star, (A(W), "Cost .......... "), (A(C, K, True), b.cost))
    art.blank()
    for d in description(b):
        art.line((A(W), "    " + d))
    art.blank()
    art.line((y, "-=" * 39))
    art.reset()


def ad_monogram(b, art):
    """The board's initials in big half-block letters, details beside them."""
    rows = big_text(initials(b.name))
    gap = max(len(r) for r in rows) + 3
    colours = [A(C, K, True), A(B, K, True), A(B)]
    side = [[(A(W, K, True), b.name)],
            [(A(C), b.tagline)],
            [(A(W), "Call "), (A(Y, K, True), b.phone)]]
    art.blank()
    for r in range(3):
        art.line((A(W), " "), (colours[r], rows[r].ljust(gap)), *side[r])
    art.line((A(B), "\u2500" * 78))
    art.line((A(W), " Sysop: "), (A(W, K, True), "%-24s" % b.sysop),
             (A(W), "Speed: "), (A(W, K, True), b.speed))
    art.line((A(W), " Where: "), (A(W, K, True), "%-24s" % b.where),
             (A(W), "Hours: "), (A(W, K, True), b.hours))
    art.line((A(B), "\u2500" * 78))
    for d in description(b):
        art.line((A(C, K, True), "  \u00bb "), (A(W), d))
    art.line((A(B), "\u2500" * 78))
    art.line((A(W), " Lines: %d    Cost: %s    Online since %d" % (b.nodes, b.cost, b.since)))
    art.reset()


LAYOUTS = [ad_framed, ad_banner, ad_table, ad_shaded, ad_sidebar, ad_card, ad_retro,
           ad_monogram]


# ---------------------------------------------------------------------------
# The long advertisements, 30-40 lines each, so the viewer has to scroll.

def long_header(b, art, colour):
    art.line((A(colour, K, True), "\u2584" * 78))
    art.line(*centred(b.name, 78, A(W, colour, True)))
    art.line(*centred(b.tagline, 78, A(Y, colour, True), A(W, colour)))
    art.line((A(colour, K, True), "\u2580" * 78))
    art.line((A(W), "  Sysop "), (A(W, K, True), b.sysop), (A(W), "   Phone "),
             (A(W, K, True), b.phone), (A(W), "   "), (A(W, K, True), b.speed),
             (A(W), " baud"))
    art.line((A(W), "  Hours "), (A(W, K, True), b.hours), (A(W), "   Nodes "),
             (A(W, K, True), str(b.nodes)), (A(W), "   Location "),
             (A(W, K, True), b.where))
    art.blank()


def section(art, title, colour):
    art.line((A(colour, K, True), "\u2550\u2550\u2561 "), (A(W, K, True), title),
             (A(colour, K, True), " \u255e" + "\u2550" * (72 - len(title))))


def long_files(b, art):
    long_header(b, art, B)
    section(art, "FILE AREAS", B)
    areas = [("DOS utilities", 2214), ("Windows 3.1", 1876), ("OS/2", 402),
             ("Games - arcade", 1321), ("Games - adventure", 744),
             ("Programming - C", 655), ("Programming - Pascal", 388),
             ("Business & finance", 512), ("Education", 467),
             ("Graphics & GIFs", 1902), ("Sound & music", 803),
             ("Communications", 598), ("Disk & file tools", 711),
             ("Virus scanners", 96), ("Printer drivers", 233),
             ("Fonts", 640), ("Text & word processing", 359),
             ("Ham radio", 177), ("Home & hobby", 421),
             ("Religion & philosophy", 148), ("Science & math", 309),
             ("CD-ROM: Shareware Vol 1", 6120), ("CD-ROM: Shareware Vol 2", 5870),
             ("New uploads", 88)]
    half = len(areas) // 2
    for n in range(half):
        l, r = areas[n], areas[n + half]
        art.line((A(C), "  %2d " % (n + 1)), (A(W), "%-24s" % l[0]),
                 (A(C, K, True), "%6s" % format(l[1], ",")), (A(B, K, True), "   \u2502  "),
                 (A(C), "%2d " % (n + 1 + half)), (A(W), "%-24s" % r[0]),
                 (A(C, K, True), "%6s" % format(r[1], ",")))
    art.blank()
    section(art, "MEMBERSHIP", B)
    art.line((A(W), "  Guests get 30 minutes a day and may download 500K to try us out."))
    art.line((A(W), "  Members pay "), (A(W, K, True), b.cost),
             (A(W), " for 90 minutes a day and 5 megabytes of downloads."))
    art.line((A(W), "  All %d CD-ROMs on line, plus every upload checked for viruses." % b.cdroms))
    art.blank()
    section(art, "NEW USERS", B)
    art.line((A(W), "  Answer the questionnaire honestly and you are validated within a day."))
    art.line((A(W), "  Upload a good file and we add an hour to your account."))
    art.line((A(Y, K, True), "  Call %s -- %d lines, never a busy signal!" % (b.phone, b.nodes)))
    # ends mid-colour: no reset


DOORS = [
    ("Starlane Traders", "trade cargo between forty star systems"),
    ("Crypt of the Ember King", "a dungeon crawl, ten levels deep"),
    ("Barbarian's Tavern", "arm-wrestle, gamble and brawl"),
    ("Goblin Gambit", "a strategy game of goblins and gold"),
    ("Moonrise Sailing", "race clipper ships around the world"),
    ("Tank Commander", "turn-based armour battles, 2-8 players"),
    ("Word Wizard", "a daily word puzzle with a top-ten list"),
    ("The Pit", "the player-versus-player arena"),
    ("Hollow Earth", "explore the caverns beneath the map"),
    ("Bootleg Run", "dodge the revenuers, deliver the goods"),
    ("Galactic Gardener", "grow a garden on a hostile planet"),
    ("Cavern Quest", "a maze game for younger adventurers"),
    ("Mutant Trivia", "ten thousand questions, all of them odd"),
    ("Ogre Poker", "five-card draw against a sore loser"),
    ("Castle Siege", "build walls, fire catapults, take the keep"),
    ("Dragon's Lottery", "one ticket a day, one dragon-sized prize"),
]


def long_doors(b, art):
    long_header(b, art, R)
    section(art, "THE DOORS", R)
    for n, (name, what) in enumerate(DOORS):
        art.line((A(R, K, True), "  %2d. " % (n + 1)), (A(Y, K, True), "%-25s" % name),
                 (A(W), what))
    art.blank()
    section(art, "TONIGHT", R)
    art.line((A(W), "  Tournament at 9pm in "), (A(Y, K, True), "The Pit"),
             (A(W), ". The winner's name goes on the wall."))
    art.line((A(W), "  Teleconference on node %d every evening -- the dragon says hello."
              % b.nodes))
    art.line((A(W), "  Top scores reset on the first of the month."))
    art.blank()
    art.line(*centred("\u2591\u2592\u2593 Enter if you dare \u2593\u2592\u2591", 78,
                      A(R, K, True), A(W)))
    art.reset()


def long_roots(b, art):
    long_header(b, art, G)
    section(art, "SURNAMES OUR MEMBERS ARE RESEARCHING", G)
    names = ["Ahlquist", "Baumgartner", "Brennan", "Dvorak", "Eckhardt", "Ellingson",
             "Fairweather", "Gustafson", "Halvorsen", "Hennessey", "Jorgensen", "Kowalski",
             "Lindgren", "MacAllister", "Moberg", "Nussbaum", "O'Donnell", "Pfeiffer",
             "Quackenbush", "Rasmussen", "Schoenfeld", "Sorensen", "Tollefson", "Underhill",
             "Van Houten", "Vogelsang", "Wendt", "Whitcombe", "Yoder", "Zimmerman",
             "Bergstrom", "Cavanaugh", "Dahlberg", "Frobisher", "Grimsrud"]
    names.sort()
    for r in range(0, len(names), 5):
        art.line((A(W), "  "), *[(A(G, K, True) if (r // 5 + c) % 2 else A(W),
                                  "%-15s" % names[r + c]) for c in range(5)])
    art.blank()
    section(art, "WHAT YOU WILL FIND", G)
    for line in ["County courthouse record guides for all 99 Iowa counties",
                 "Transcribed census indexes, 1850 to 1920",
                 "Cemetery and church record transcriptions",
                 "Immigrant ship list index (volunteer project, growing weekly)",
                 "Research help conference -- no question too small",
                 "GEDCOM exchange area for sharing your family files",
                 "Surname echoes from the FidoNet genealogy conferences"]:
        art.line((A(G, K, True), "   \u221a "), (A(W), line))
    art.blank()
    section(art, "HOW TO JOIN", G)
    art.line((A(W), "  Membership is free. Tell us the surnames you are researching when"))
    art.line((A(W), "  you log on, and we will add them to the list above."))
    art.line((A(W), "  Mail packets: "), (A(W, K, True), "QWK"),
             (A(W), ". Hours: "), (A(W, K, True), b.hours), (A(W), "."))
    art.reset()
    art.blank()


def long_rates(b, art):
    long_header(b, art, C)
    section(art, "SERVICES", C)
    for name, what in [("Internet e-mail", "your own address, mail delivered hourly"),
                       ("Usenet news", "over 1,500 newsgroups, fed every morning"),
                       ("File library", "%d CD-ROMs plus 4 gigabytes of uploads" % b.cdroms),
                       ("Business forum", "accounting, law and small-business advice"),
                       ("Stock quotes", "end-of-day prices, posted each evening"),
                       ("Programming", "C, Pascal and dBASE conferences"),
                       ("Windows help", "drivers, fixes and a weekly question hour")]:
        art.line((A(C, K, True), "  \u25a0 "), (A(W, K, True), "%-17s" % name), (A(W), what))
    art.blank()
    section(art, "RATES", C)
    fr = A(C)
    art.line((fr, "  \u250c" + "\u2500" * 20 + "\u252c" + "\u2500" * 14 + "\u252c"
              + "\u2500" * 16 + "\u252c" + "\u2500" * 16 + "\u2510"))
    art.line((fr, "  \u2502"), (A(W, K, True), " %-19s" % "Plan"), (fr, "\u2502"),
             (A(W, K, True), " %-13s" % "Per month"), (fr, "\u2502"),
             (A(W, K, True), " %-15s" % "Time per day"), (fr, "\u2502"),
             (A(W, K, True), " %-15s" % "Downloads"), (fr, "\u2502"))
    art.line((fr, "  \u251c" + "\u2500" * 20 + "\u253c" + "\u2500" * 14 + "\u253c"
              + "\u2500" * 16 + "\u253c" + "\u2500" * 16 + "\u2524"))
    for plan in [("Guest", "free", "20 minutes", "none"),
                 ("Home", "$5.00", "60 minutes", "2 MB a day"),
                 ("Home Plus", "$9.00", "2 hours", "5 MB a day"),
                 ("Business", "$19.00", "4 hours", "unlimited"),
                 ("Business, 5 users", "$65.00", "4 hours each", "unlimited")]:
        art.line((fr, "  \u2502"), (A(W), " %-19s" % plan[0]), (fr, "\u2502"),
                 (A(Y, K, True), " %-13s" % plan[1]), (fr, "\u2502"),
                 (A(W), " %-15s" % plan[2]), (fr, "\u2502"),
                 (A(W), " %-15s" % plan[3]), (fr, "\u2502"))
    art.line((fr, "  \u2514" + "\u2500" * 20 + "\u2534" + "\u2500" * 14 + "\u2534"
              + "\u2500" * 16 + "\u2534" + "\u2500" * 16 + "\u2518"))
    art.line((A(W), "  Pay by the year and get two months free (Home plan: %s)." % b.cost))
    art.blank()
    section(art, "SIGN UP", C)
    top_speed = b.speed.split()[0].split("-")[1]
    art.line((A(W), "  Call "), (A(W, K, True), b.phone),
             (A(W), " with any modem up to %s baud and log on as" % top_speed))
    art.line((A(W), "  NEW. Voice line for billing questions: "),
             (A(W, K, True), "(410) 555-0199"), (A(W), ", weekdays 9 to 5."))
    art.reset()
    art.blank()


def long_haven(b, art):
    long_header(b, art, M)
    section(art, "THE MACHINE", M)
    for k, v in [("Processor", "a tired but faithful 386/33"),
                 ("Storage", "two 340 MB drives and a tape backup on Sundays"),
                 ("Modem", "one line, %s baud" % b.speed),
                 ("Software", "written here, in C, by the sysop, over many weekends"),
                 ("Uptime", "since the last thunderstorm")]:
        art.line((A(M, K, True), "   %-11s" % k), (A(W), v))
    art.blank()
    section(art, "HOUSE RULES", M)
    for n, rule in enumerate(["Be curious. Be kind. Share what you learn.",
                              "No pirated software. Not here, not ever.",
                              "Break into other people's systems and you are gone.",
                              "Post your source code with your questions.",
                              "Real names on the board; handles are fine in chat.",
                              "The sysop is a volunteer. So is everybody else."]):
        art.line((A(M, K, True), "   %d. " % (n + 1)), (A(W), rule))
    art.blank()
    section(art, "CONFERENCES", M)
    for row in [("C and C++", "Unix & Linux", "TRS-80 & CP/M"),
                ("Assembler", "Compilers", "Electronics"),
                ("Algorithms", "Retro computing", "Free software"),
                ("Job board", "Book reviews", "The lounge")]:
        art.line((A(W), "   "), *[(A(C, K, True) if n % 2 == 0 else A(C), "%-24s" % r)
                                  for n, r in enumerate(row)])
    art.blank()
    section(art, "A LITTLE HISTORY", M)
    art.line((A(W), "   The Haven started in %d on a borrowed modem in a dormitory room."
              % b.since))
    art.line((A(W), "   It has moved four times, lost two hard disks, and never once"))
    art.line((A(W), "   charged a caller a cent. Log on and say hello."))
    art.line((A(M, K, True), "\u2580" * 78))
    art.reset()
    art.blank()


LONG_LAYOUTS = {"long_files": long_files, "long_doors": long_doors,
                "long_roots": long_roots, "long_rates": long_rates,
                "long_haven": long_haven}


def sauce_trailer(b, lines):
    """A SAUCE-style record after the end-of-file byte, as DOS drawing
    programs appended; the viewer must stop at the Ctrl+Z and never show it."""
    rec = b"SAUCE00"
    rec += b.name.encode("cp437").ljust(35, b" ")[:35]
    rec += b.sysop.encode("cp437").ljust(20, b" ")[:20]
    rec += b"Dialboard sample".ljust(20, b" ")
    rec += b"199%d0%d1%d" % (b.since % 10, 1 + b.idx % 9, b.idx % 10)
    rec += struct.pack("<IBBHHHHBB", 0, 1, 1, 80, lines, 0, 0, 0, 0)
    rec += b"\0" * 22
    assert len(rec) == 128
    return rec


def junk_trailer():
    """Leftovers after the end-of-file byte that would wreck the screen if
    shown: a clear-screen sequence, control bytes and every high byte."""
    return (b"\x1b[2J\x1b[1;31mJUNK AFTER END OF FILE - MUST NOT SHOW\r\n"
            + bytes(range(0, 256, 3)) + b"\x07\x07\x1b[999;999H")


def make_ad(b):
    eol = b"\r\n" if b.idx % 2 == 0 else b"\n"
    art = Art(eol)
    if b.layout:
        LONG_LAYOUTS[b.layout](b, art)
    else:
        LAYOUTS[b.idx % len(LAYOUTS)](b, art)
    trailer = b""
    if b.idx in (6, 29):
        trailer = sauce_trailer(b, bytes(art.buf).count(b"\n") + 1)
    elif b.idx == 43:
        trailer = junk_trailer()
    return art.finish(trailer)
