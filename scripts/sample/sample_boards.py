# The sample directory's boards: the categories of the two selection pages,
# the towns, the boards themselves and the wordings their advertisements
# are written from. Every board, sysop and town pairing here is fictional.

from sample_format import *  # noqa: F401,F403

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
