# Where the sample is written, and the limits of the program's file formats
# that the sample's data must keep to.

import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "sample")

NAME_MAX = 34  # the name field is 35 bytes with its terminating zero
RECORD_SIZE = 47
SELECT_LINE_MAX = 37  # the reader takes 38 bytes at a time, line end included
SCREEN_TEXT_ROWS = 22  # rows 2-23: an advertisement this long never scrolls
VISIBLE_MAX = 79  # a 80th character would make the console wrap
