#!/usr/bin/env python3
# Writes the sample directory that ships with Dialboard: sample/init,
# sample/select.0, sample/select.1, sample/intro and one advertisement
# sample/fileNNNN per board.
#
# Every board, sysop, town-and-board pairing and advertisement here is
# fictional and written for this sample. Telephone numbers are all in the
# 555-01NN range, which is reserved for fiction in every area code.
#
# Run from the repository root:  python3 tools/make_sample.py
# The output is byte-for-byte the same on every run; the checks at the
# end read the files back and fail loudly when the data breaks the format.

import os
import re
import struct
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "sample")

NAME_MAX = 34  # the name field is 35 bytes with its terminating zero
RECORD_SIZE = 47
SELECT_LINE_MAX = 37  # the reader takes 38 bytes at a time, line end included
SCREEN_TEXT_ROWS = 22  # rows 2-23: an advertisement this long never scrolls
VISIBLE_MAX = 79  # a 80th character would make the console wrap

# ---------------------------------------------------------------------------
# Categories. Page 0 is what a board is about, page 1 how you get on it and
# where it is. The second column of each page starts at bit 16, and page 0
# uses bit 31, so the unsigned top bit is exercised by real data.

PAGE0_LEFT = [  # (key, bit, label)
    ("files", 0, "Files & shareware"),
    ("fido", 1, "FidoNet echomail"),
    ("games", 2, "Online games & doors"),
    ("prog", 3, "Programming"),
    ("sci", 4, "Science & space"),
    ("ham", 5, "Ham radio & electronics"),
    ("music", 6, "Music & MIDI"),
    ("ansi", 7, "ANSI art groups"),
    ("write", 8, "Writing & fiction"),
    ("genea", 9, "Genealogy"),
    ("chess", 10, "Chess & board games"),
    ("craft", 11, "Hobbies & crafts"),
    ("edu", 12, "Education & homework help"),
]
PAGE0_RIGHT = [
    ("pc", 16, "PC & DOS"),
    ("win", 17, "Windows & OS/2"),
    ("mac", 18, "Macintosh"),
    ("amiga", 19, "Amiga"),
    ("st", 20, "Atari ST"),
    ("c64", 21, "Commodore 64/128"),
    ("a2", 22, "Apple II"),
    ("trs", 23, "TRS-80 & CP/M"),
    ("unix", 24, "Unix & Linux"),
    ("gfx", 31, "Graphics & desktop publishing"),
]
PAGE1_LEFT = [
    ("free", 0, "Free access"),
    ("sub", 1, "Subscription"),
    ("email", 2, "Internet e-mail"),
    ("usenet", 3, "Usenet newsgroups"),
    ("multi", 4, "Multi-line"),
    ("h24", 5, "Open 24 hours"),
    ("fast", 6, "14400 baud and faster"),
    ("chat", 7, "Live chat & teleconference"),
    ("qwk", 8, "Offline mail (QWK packets)"),
    ("cdrom", 9, "CD-ROM file collections"),
    ("kids", 10, "Family friendly, kids welcome"),
]
PAGE1_RIGHT = [
    ("NE", 16, "Northeast"),
    ("MA", 17, "Mid-Atlantic"),
    ("SE", 18, "Southeast"),
    ("MW", 19, "Midwest"),
    ("SW", 20, "Texas & Southwest"),
    ("MT", 21, "Mountain states"),
    ("WC", 22, "West coast"),
    ("NW", 23, "Pacific Northwest & Alaska"),
    ("CA", 24, "Canada"),
]

PAGE0_BITS = {k: b for k, b, _ in PAGE0_LEFT + PAGE0_RIGHT}
PAGE1_BITS = {k: b for k, b, _ in PAGE1_LEFT + PAGE1_RIGHT}

# Towns: (town, state or province, area code, region key)
TOWNS = {
    "Hartford": ("Hartford", "CT", 203, "NE"),
    "Burlington": ("Burlington", "VT", 802, "NE"),
    "PortlandME": ("Portland", "ME", 207, "NE"),
    "Providence": ("Providence", "RI", 401, "NE"),
    "Worcester": ("Worcester", "MA", 508, "NE"),
    "Albany": ("Albany", "NY", 518, "NE"),
    "Boston": ("Boston", "MA", 617, "NE"),
    "Newark": ("Newark", "NJ", 201, "MA"),
    "Brooklyn": ("Brooklyn", "NY", 718, "MA"),
    "Pittsburgh": ("Pittsburgh", "PA", 412, "MA"),
    "NewYork": ("New York", "NY", 212, "MA"),
    "Philadelphia": ("Philadelphia", "PA", 215, "MA"),
    "Baltimore": ("Baltimore", "MD", 410, "MA"),
    "NewOrleans": ("New Orleans", "LA", 504, "SE"),
    "Nashville": ("Nashville", "TN", 615, "SE"),
    "Asheville": ("Asheville", "NC", 704, "SE"),
    "Orlando": ("Orlando", "FL", 407, "SE"),
    "Raleigh": ("Raleigh", "NC", 919, "SE"),
    "Norfolk": ("Norfolk", "VA", 804, "SE"),
    "Charlotte": ("Charlotte", "NC", 704, "SE"),
    "Cleveland": ("Cleveland", "OH", 216, "MW"),
    "Minneapolis": ("Minneapolis", "MN", 612, "MW"),
    "DesMoines": ("Des Moines", "IA", 515, "MW"),
    "Columbus": ("Columbus", "OH", 614, "MW"),
    "Milwaukee": ("Milwaukee", "WI", 414, "MW"),
    "Detroit": ("Detroit", "MI", 313, "MW"),
    "Omaha": ("Omaha", "NE", 402, "MW"),
    "Indianapolis": ("Indianapolis", "IN", 317, "MW"),
    "Chicago": ("Chicago", "IL", 312, "MW"),
    "KansasCity": ("Kansas City", "MO", 816, "MW"),
    "Tucson": ("Tucson", "AZ", 602, "SW"),
    "Dallas": ("Dallas", "TX", 214, "SW"),
    "Austin": ("Austin", "TX", 512, "SW"),
    "Houston": ("Houston", "TX", 713, "SW"),
    "Albuquerque": ("Albuquerque", "NM", 505, "SW"),
    "OklahomaCity": ("Oklahoma City", "OK", 405, "SW"),
    "Billings": ("Billings", "MT", 406, "MT"),
    "SaltLake": ("Salt Lake City", "UT", 801, "MT"),
    "Denver": ("Denver", "CO", 303, "MT"),
    "Boise": ("Boise", "ID", 208, "MT"),
    "LasVegas": ("Las Vegas", "NV", 702, "MT"),
    "Cheyenne": ("Cheyenne", "WY", 307, "MT"),
    "SanJose": ("San Jose", "CA", 408, "WC"),
    "SanFrancisco": ("San Francisco", "CA", 415, "WC"),
    "LosAngeles": ("Los Angeles", "CA", 213, "WC"),
    "SanDiego": ("San Diego", "CA", 619, "WC"),
    "VanNuys": ("Van Nuys", "CA", 818, "WC"),
    "Sacramento": ("Sacramento", "CA", 916, "WC"),
    "PortlandOR": ("Portland", "OR", 503, "NW"),
    "Seattle": ("Seattle", "WA", 206, "NW"),
    "Spokane": ("Spokane", "WA", 509, "NW"),
    "Anchorage": ("Anchorage", "AK", 907, "NW"),
    "Montreal": ("Montreal", "QC", 514, "CA"),
    "Winnipeg": ("Winnipeg", "MB", 204, "CA"),
    "Toronto": ("Toronto", "ON", 416, "CA"),
    "Ottawa": ("Ottawa", "ON", 613, "CA"),
    "Calgary": ("Calgary", "AB", 403, "CA"),
}

# ---------------------------------------------------------------------------
# The boards, in directory order: (name, sysop, town, topics, access, tagline,
# layout). An empty town leaves the board without a region; such boards have
# no categories at all and only show while nothing is chosen.

BOARDS = [
    ("The Rusty Modem", "Walt Kowalczyk", "Cleveland", "files pc fido", "free qwk",
     "Squeaky since the first day and proud of every hinge.", None),
    ("Nightowl's Nest", "Darlene Haupt", "Hartford", "games ansi", "free multi chat",
     "Where the night shift comes to talk.", None),
    ("Silicon Swamp", "Buck Thibodeaux", "NewOrleans", "prog pc unix", "free email h24 fast",
     "Hot code, cold drinks, and gators in the cable trays.", None),
    ("Le Café Électronique", "Mireille Gagnon", "Montreal", "write fido", "free h24",
     "Poetry, chat and good coffee -- bienvenue, welcome!", None),
    ("Midnight Express Software Exchange", "Harold Brenner", "Newark", "files pc win",
     "sub cdrom fast multi h24",
     "The biggest file library east of the Mississippi.", "long_files"),
    ("The Amiga Attic", "Lars Pettersen", "Minneapolis", "amiga music ansi", "free fast",
     "Guru meditations cured while you wait.", None),
    ("Stardust Observatory", "Dr. Irene Vasquez", "Tucson", "sci edu", "free usenet h24",
     "Clear skies and open minds, every night of the year.", None),
    ("Ham Shack Junction", "Elmer Dobbs", "Billings", "ham craft", "free",
     "Seventy-three from the high plains!", None),
    ("Pawn Storm", "Viktor Mendel", "Brooklyn", "chess", "free h24",
     "Every move counts. Every caller too.", None),
    ("Roots & Branches", "Martha Ellingson", "DesMoines", "genea fido", "free qwk",
     "Helping Iowa families find their roots since the first call.", "long_roots"),
    ("The ST Hideaway", "Kurt Brandauer", "SanJose", "st music", "free h24",
     "Sixteen bits, two MIDI ports, zero excuses.", None),
    ("Breadbox Central", "Tommy Rizzo", "Pittsburgh", "c64 games files", "free",
     "LOAD \"*\",8,1 and make yourself at home.", None),
    ("The Apple Orchard", "Ruth Ann Parker", "PortlandOR", "a2 edu", "free kids",
     "A bushel of Apple II software, fresh-picked.", None),
    ("Finder's Keepers", "Glenn Ashby", "SanFrancisco", "mac gfx", "sub fast email",
     "Point, click, and download.", None),
    ("The Dragon's Hoard", "Jeff \"Grimwald\" Lusk", "Dallas", "games ansi",
     "free multi chat h24",
     "Sixteen doors, one dragon. Bring a sword.", "long_doors"),
    ("Pixel Palace", "Rosa Delgado", "LosAngeles", "ansi gfx amiga", "free fast",
     "Every pixel placed by hand, with love.", None),
    ("Kernel Panic", "Sanjay Mehta", "Austin", "unix prog", "free email usenet h24 fast",
     "Don't panic. Unless the kernel does.", None),
    ("Inkwell & Quill", "Beatrice Holloway", "Burlington", "write edu", "free qwk",
     "A quiet place for writers to sharpen their pens.", None),
    ("Homework Hotline", "Carol Jenkins", "Columbus", "edu", "free kids h24",
     "Stuck on long division? Call us.", None),
    ("Müller's Mailbox", "Friedrich Müller", "Milwaukee", "genea fido files", "free qwk",
     "Gemütlich conversation and well-sorted mail.", None),
    ("The Lunatic Fringe", "Stella Marsh", "SaltLake", "write sci games", "free chat",
     "Science fiction, strange facts, and stranger callers.", None),
    ("Byte Bayou", "Jolene Fontenot", "Houston", "files pc", "free cdrom fast",
     "Files flow like the bayou -- slow, deep and endless.", None),
    ("Desert Rat", "Cody Harlan", "Albuquerque", "files ham", "free",
     "Dry heat, cool files.", None),
    ("Cascade Connection", "Nora Lindqvist", "Seattle", "unix fido",
     "sub email usenet multi h24 fast",
     "Your on-ramp to the wider net, from the rainy side.", None),
    ("Northern Lights Online", "Gordon MacLeod", "Winnipeg", "games fido chess",
     "free multi h24",
     "Warm conversation for cold prairie nights.", None),
    ("Gridlock Garage", "Vinnie Castellano", "NewYork", "games pc", "free multi chat",
     "Park your modem here. Meters not enforced.", None),
    ("The Tinker's Bench", "Hank Ostrowski", "Detroit", "craft ham", "free",
     "If it's broke, we'll fix it. If it ain't, we'll improve it.", None),
    ("Synthesizer City", "Dee Dee Warren", "Nashville", "music mac st", "free fast",
     "Where the patch cords never end.", None),
    ("Sector Zero", "Marcus Tran", "SanDiego", "prog pc", "free h24",
     "Assembly language spoken here, fluently.", None),
    ("Checkmate Cellar", "Ivan Petrakis", "Philadelphia", "chess games", "free qwk",
     "Down the stairs, mind the rook.", None),
    ("The Back Porch", "Earl and Wanda Pruitt", "Asheville", "craft genea", "free kids",
     "Pull up a rocking chair and sit a spell.", None),
    ("Lighthouse Point", "Abigail Crane", "PortlandME", "write sci", "free",
     "A steady light for travellers on the wire.", None),
    ("Route 66 Roadhouse", "Dusty Carmichael", "OklahomaCity", "files games pc",
     "free chat multi",
     "Get your kicks -- and your files -- on Route 66.", None),
    ("Maple Leaf Exchange", "Ian Fraser", "Toronto", "files pc win fido",
     "free qwk cdrom fast",
     "Canada's friendliest file exchange, eh.", None),
    ("Prairie Dog Network", "Lyle Svoboda", "Omaha", "fido games craft", "free qwk",
     "Popping up all over the Great Plains.", None),
    ("Orbit Station", "Ray Kaminski", "Orlando", "sci edu", "free usenet",
     "T-minus ten seconds to your next download.", None),
    ("The Copper Kettle", "Agnes Whitlow", "Providence", "craft write", "free kids",
     "Tea, talk and needlework, always on the boil.", None),
    ("Vortex Vault", "Danny \"Nexus\" Ocampo", "VanNuys", "ansi files", "free fast h24",
     "Get sucked in. Art packs every month.", None),
    ("Skyline Data Systems", "Richard Okafor", "Baltimore", "files pc win prog",
     "sub email usenet multi h24 fast cdrom",
     "Professional online services for business and home.", "long_rates"),
    ("The Quiet Library", "Helen Abernathy", "Ottawa", "edu write genea", "free kids",
     "Shh... the books are reading.", None),
    ("Wizard's Keep", "Todd Varga", "Indianapolis", "games chess", "free multi chat",
     "Spells, swords and a very patient sysop.", None),
    ("Redwood Relay", "Skip Hollander", "Sacramento", "fido files", "free qwk h24",
     "Tall trees, long echoes, fast mail.", None),
    ("Graveyard Shift", "Lenore Black", "Worcester", "games ansi write", "free chat",
     "Open only while the rest of the world sleeps.", None),
    ("The Floppy Shop", "Stan Wojcik", "Chicago", "files pc c64", "free cdrom",
     "Five and a quarter, three and a half, we've got it all.", None),
    ("Bit Bucket Brigade", "Priya Raman", "Raleigh", "prog unix pc", "free usenet email",
     "Where lost bits go to be found again.", None),
    ("Tidewater Terminal", "Cal Bristow", "Norfolk", "fido ham files", "free qwk",
     "Harbour news, hamfest dates, and mail on every tide.", None),
    ("Timberline Online", "Jess Hartley", "Denver", "win pc files",
     "sub multi h24 fast email",
     "A mile high and climbing.", None),
    ("The Dusty Diskette", "Gus Pemberton", "KansasCity", "c64 a2 trs", "free",
     "Old computers never die, they just call here.", None),
    ("Circuit Breaker", "Lorraine Yates", "Spokane", "ham craft sci", "free",
     "Solder fumes and good advice.", None),
    ("Golden Gate Gateway", "Wendell Chu", "SanFrancisco", "unix mac",
     "sub email usenet multi h24 fast",
     "The bridge between your desk and the whole wide world.", None),
    ("Blue Ridge Bulletin", "Opal Whitaker", "Charlotte", "genea craft", "free kids",
     "Mountain news, family trees and quilting patterns.", None),
    ("Jukebox Junction", "Ricky Delmonte", "LasVegas", "music games st", "free chat",
     "Drop a quarter in and pick a song.", None),
    ("Paper Moon Press", "Ada Kessler", "Albany", "gfx write mac", "free",
     "Fonts, clip art and a writers' circle by moonlight.", None),
    ("Cyberia Outpost", "Sasha Kurtz", "Anchorage", "fido sci", "sub email usenet",
     "The last stop before the North Pole.", None),
    ("Kite Hill Kids' Corner", "Julie Novak", "Boise", "edu games", "free kids",
     "Safe, silly, and supervised -- fun for young callers.", None),
    ("Hacker's Haven", "Leon Fisher", "Boston", "prog unix trs", "free h24",
     "Hackers in the old sense: people who love to tinker.", "long_haven"),
    ("Trash-80 Trading Post", "Merle Gunderson", "Cheyenne", "trs files", "free",
     "Level II BASIC and proud of it.", None),
    ("Warp Factor Nine", "Denise Okamoto", "Calgary", "win prog", "free fast h24",
     "OS/2 users beam in here.", None),
    ("Lonesome Pine", "Uncle Ned Barlow", "", "", "",
     "Just a board and a pine tree. Come sit a while.", None),
    ("Under Construction", "Rick Fennimore", "", "", "",
     "This board is being rebuilt. Check back soon!", None),
]

# ---------------------------------------------------------------------------
# Text pools for the advertisements, two wordings per category so boards
# that share a category read differently.

TOPIC_LINES = {
    "files": ["Thousands of shareware files, all virus-scanned on upload.",
              "Fresh uploads every night and generous download limits."],
    "fido": ["Over two hundred FidoNet echoes, tossed twice a day.",
             "FidoNet echomail and netmail for the whole region."],
    "games": ["Door games galore: space trading, dungeon crawls, trivia.",
              "Nightly game tournaments -- climb the top-ten list!"],
    "prog": ["C, Pascal and assembler conferences with source libraries.",
             "Source code archive and a programmers' help desk."],
    "sci": ["Astronomy news, launch schedules and a science Q&A forum.",
            "Space, physics and weather talk for curious minds."],
    "ham": ["Packet radio gateway, contest logs and swap-meet listings.",
            "Schematics, kit reviews and a license study corner."],
    "music": ["MIDI files, sequencer patches and a songwriters' circle.",
              "Trade tracker modules and synth patches with other players."],
    "ansi": ["Home of a local ANSI art group -- monthly art packs here.",
             "Gallery of ANSI and ASCII art, newest packs first."],
    "write": ["Writers' workshop with story critiques and round-robin tales.",
              "Poetry corner, fiction contests and a shared-world saga."],
    "genea": ["Surname exchange, census indexes and research tips.",
              "Genealogy help desk -- trace your family tree with us."],
    "chess": ["Correspondence chess ladder and weekly tournament games.",
              "Chess, checkers and go, played by mail move by move."],
    "craft": ["Woodworking, quilting, model trains and garden talk.",
              "Hobby corner: models, crafts, fishing and home repair."],
    "edu": ["Homework help from volunteer teachers, evenings and weekends.",
            "Study guides, reference lookups and a quiz of the week."],
    "pc": ["PC and DOS utilities, batch file tricks and hardware help.",
           "DOS tips, memory managers and a hardware trading post."],
    "win": ["Windows 3.1 and OS/2 utilities, fonts and drivers.",
            "Icons, screen savers and drivers for Windows and OS/2."],
    "mac": ["Macintosh shareware, fonts and desk accessories.",
            "Mac users' conference and a System 7 help forum."],
    "amiga": ["Amiga demos, music modules and Workbench utilities.",
              "Amiga users' conference with a huge module library."],
    "st": ["Atari ST utilities, MIDI tools and desk accessories.",
           "Atari ST and STe software, plus a MIDI corner."],
    "c64": ["Commodore 64 and 128 programs, GEOS fonts and SID tunes.",
            "C64/128 files, disk images and a BASIC help desk."],
    "a2": ["Apple II programs, ProDOS utilities and classroom software.",
           "Apple IIe and IIgs files with a users' group conference."],
    "trs": ["TRS-80 and CP/M software archive, manuals and help.",
            "Z80 programs for TRS-80 and CP/M machines."],
    "unix": ["Unix and Linux help, shell accounts on request.",
             "Unix conference, source archives and a Linux corner."],
    "gfx": ["Clip art, fonts and desktop publishing templates.",
            "Graphics gallery: GIF images, clip art and paint tips."],
}

FAST_SPEEDS = ["2400-14400 v.32bis", "1200-16800 HST", "2400-28800 V.34",
               "2400-14400 v.32bis", "2400-19200 v.32terbo"]
SLOW_SPEEDS = ["300-2400", "1200-9600 v.32", "300-2400 MNP5", "2400-9600"]
PART_HOURS = ["8pm-8am daily", "6pm-7am, all weekend", "10pm-6am nightly",
              "9am-midnight"]
NODE_COUNTS = [2, 3, 4, 6, 8, 16]
FEES = [15, 20, 25, 30, 40]
CDROMS = [3, 6, 7, 10, 12]


class Board:
    pass


def make_boards():
    boards = []
    for i, (name, sysop, town, topics, access, tagline, layout) in enumerate(BOARDS):
        b = Board()
        b.idx = i
        b.name = name
        b.sysop = sysop
        b.topics = topics.split()
        b.access = access.split()
        b.tagline = tagline
        b.layout = layout
        if town:
            city, state, area, region = TOWNS[town]
            b.where = "%s, %s" % (city, state)
            b.region = region
        else:  # no categories given: a town, but no region bit
            b.where = "Rapid City, SD" if i % 2 else "Elko, NV"
            area = 605 if i % 2 else 702
            b.region = None
        # 37 is prime to 100, so every board gets its own 555-01NN number
        b.phone = "(%03d) 555-01%02d" % (area, (i * 37 + 11) % 100)
        fast = "fast" in b.access
        b.speed = (FAST_SPEEDS if fast else SLOW_SPEEDS)[i % (5 if fast else 4)]
        b.nodes = NODE_COUNTS[i % 6] if "multi" in b.access else 1
        b.hours = "24 hours, 7 days" if "h24" in b.access else PART_HOURS[i % 4]
        if name == "Graveyard Shift":
            b.hours = "11pm-7am nightly"
        b.since = 1983 + (i * 5) % 11
        b.fee = FEES[i % 5]
        b.cdroms = CDROMS[i % 5]
        if "sub" in b.access:
            b.cost = "$%d a year" % b.fee
        elif "free" in b.access:
            b.cost = "Free"
        else:
            b.cost = "Ask the sysop"
        b.page0 = 0
        for t in b.topics:
            b.page0 |= 1 << PAGE0_BITS[t]
        b.page1 = 0
        for a in b.access:
            b.page1 |= 1 << PAGE1_BITS[a]
        if b.region:
            b.page1 |= 1 << PAGE1_BITS[b.region]
        boards.append(b)
    return boards


def access_lines(b):
    out = []
    for a in b.access:
        if a == "free":
            out.append("Free for all callers -- donations keep the lights on.")
        elif a == "sub":
            out.append("Full access %s; new callers get a free week." % b.cost)
        elif a == "email":
            out.append("Every member gets an Internet e-mail address.")
        elif a == "usenet":
            out.append("Usenet newsgroups, fresh every morning.")
        elif a == "multi":
            out.append("%d phone lines -- busy signals are rare." % b.nodes)
        elif a == "chat":
            out.append("Live chat and a teleconference every evening.")
        elif a == "qwk":
            out.append("Take your mail offline with QWK packets.")
        elif a == "cdrom":
            out.append("%d CD-ROMs online for instant downloading." % b.cdroms)
        elif a == "kids":
            out.append("Family friendly, with a kids' corner and pen pals.")
    return out


def description(b, limit=7):
    lines = [TOPIC_LINES[t][(b.idx + k) % 2] for k, t in enumerate(b.topics)]
    lines += access_lines(b)
    if not lines:
        lines = ["No conferences set up yet -- the sysop is still unpacking.",
                 "New users are welcome all the same."]
    return lines[:limit]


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


# ---------------------------------------------------------------------------
# Checks: read the files back the way the program will.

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


if __name__ == "__main__":
    main()
