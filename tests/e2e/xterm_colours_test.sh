#!/usr/bin/env bash
# The PC's brown as a real terminal draws it: xterm, under Xvfb, runs the
# program on the sample and opens the selection menu (white on brown); a
# screenshot of xterm's window must be brown within 10% of the VGA's
# #AA5500, where SGR 43 would be xterm's #CDCD00. Twice: as TERM alone tells
# (the 256-colour palette), and with COLORTERM=truecolor (24-bit). Skipped
# (77) only where no X server starts.
source "$(dirname "$0")/lib.sh"
for tool in Xvfb xterm xwd python3; do
  command -v "$tool" >/dev/null || fail "$tool is needed (scripts/deps)"
done

cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/dir"

# A display number of Xvfb's own choosing, written to a file when it is
# ready. No reset when the last client leaves: a busy server still
# resetting after one xterm turns the next away ("Can't open display").
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$E2E_WORK/display" \
  2>"$E2E_WORK/xvfb.err" &
XVFB=$!
# Without errexit: a failed kill (Xvfb gone) or the status put back for
# e2e_cleanup would end the trap before it, leaving the scratch folder and
# turning a skip into a failure.
trap 'status=$?; set +e; kill "$XVFB" 2>/dev/null; (exit $status); e2e_cleanup' EXIT
display_ready() { [ -s "$E2E_WORK/display" ] || ! pid_running "$XVFB"; }
wait_until "Xvfb to start" 20 -- display_ready
if ! pid_running "$XVFB" || [ ! -s "$E2E_WORK/display" ]; then
  echo "skipped: no X server starts here: $(tail -n 3 "$E2E_WORK/xvfb.err")"
  exit 77
fi
export DISPLAY=":$(head -n 1 "$E2E_WORK/display")"

# The most common colour in xterm's window, as RRGGBB, and how far it is
# from #AA5500 in the worst channel, in percent of the full scale.
window_colour() {
  xwd -silent -name dialboard-e2e >"$E2E_WORK/shot.xwd" 2>/dev/null || return 1
  python3 - "$E2E_WORK/shot.xwd" <<'PY'
import collections, struct, sys
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
size, width, height, order, bpp, line, ncolours = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
if bpp != 32:
    sys.exit("xwd: %d bits a pixel" % bpp)
pixels = data[size + 12 * ncolours:]
count = collections.Counter()
fmt = "<I" if order == 0 else ">I"
# Every third pixel either way: enough for the most common, and quick.
for y in range(0, height, 3):
    for x in range(0, width, 3):
        count[struct.unpack_from(fmt, pixels, y * line + 4 * x)[0] & 0xFFFFFF] += 1
rgb = count.most_common(1)[0][0]
want = (0xAA, 0x55, 0x00)
got = (rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF)
print("%06x %d" % (rgb, max(abs(a - b) for a, b in zip(got, want)) * 100 // 255))
PY
}
menu_is_brown() {
  local colour off
  read -r colour off < <(window_colour) || return 1
  echo "$colour" >"$E2E_WORK/colour"
  [ "$off" -le 10 ]
}

for colorterm in "" truecolor; do
  rm -f "$E2E_WORK/keys" "$E2E_WORK/colour"
  mkfifo "$E2E_WORK/keys"
  # The keys come through a FIFO (xterm's own keyboard is not ours to
  # type on); the screen goes to xterm's terminal, which TERM names.
  xterm -T dialboard-e2e -geometry 80x25+0+0 -xrm 'XTerm*allowTitleOps: false' -e env LC_ALL=C.UTF-8 \
    COLORTERM="$colorterm" sh -c "cd '$E2E_WORK/dir' && exec '$DIALBOARD' <'$E2E_WORK/keys'" \
    2>"$E2E_WORK/xterm.err" &
  XTERM=$!
  # Read and write: the open never waits for the program to open its end.
  exec 4<>"$E2E_WORK/keys"
  printf ' s' >&4  # past the introduction, to the selection menu
  (wait_until "the menu in brown with COLORTERM=$colorterm" 5 -- menu_is_brown) ||
    fail "the menu's background is #$(cat "$E2E_WORK/colour" 2>/dev/null), not brown"
  echo "ok brown is #$(cat "$E2E_WORK/colour") with COLORTERM=$colorterm"
  exec 4>&-  # the program's input ends: a hang-up, and xterm closes
  wait "$XTERM" || true
done
