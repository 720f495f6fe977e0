#!/usr/bin/env bash
# The exported web page in a real browser: headless Chromium loads the page
# of a one-board directory and takes a screenshot, whose pixels must show
# the advertisement in the PC's colours: a block of blue background with a
# bright red glyph inside it, and a row of brown (the PC's colour 6, where
# an ANSI terminal shows dark yellow). Then letters with descenders on red,
# twice: in white with a green row right under them, in bright green with
# nothing under them; the row below must not paint over the white ones.
source "$(dirname "$0")/lib.sh"

browser=$(command -v chromium-headless-shell || command -v chromium || true)
[ -n "$browser" ] || fail "no headless Chromium (scripts/deps installs chromium-headless-shell)"
check="$DIALBOARD_BUILD_DIR/png_check"

dir="$E2E_WORK/dir"
mkdir "$dir"
python3 - "$dir" <<'PY'
import struct, sys
d = sys.argv[1]
name = b"Bright & <Blue>"
record = name + bytes(35 - len(name)) + struct.pack("<III", 1, 0, 0)
open(d + "/init", "wb").write(struct.pack("<h", 1) + record)
open(d + "/select.0", "wb").write(b"--options--\n3\n1\nColour boards\n")
blue = b"\x1b[0;44m" + b" " * 20
art = blue + b"\x1b[0m\n"
art += b"\x1b[0;44m" + b" " * 9 + b"\x1b[1;31m\xdb\x1b[0;44m" + b" " * 10 + b"\x1b[0m\n"
art += blue + b"\x1b[0m\n"
art += b"\x1b[0;43m" + b" " * 20 + b"\x1b[0m\n\n"
letters = b"Squeaky gateway listings"
art += b"\x1b[0;41;1;37m" + letters + b"\x1b[0m\n"
art += b"\x1b[0;42m" + b" " * len(letters) + b"\x1b[0m\n\n"
art += b"\x1b[0;41;1;32m" + letters + b"\x1b[0m\n"
open(d + "/file0000", "wb").write(art)
PY

"$DIALBOARD" --export=html -C "$dir" >"$E2E_WORK/page.html" || fail "the export failed"
# A page that cannot be written whole, or no directory to export, is no
# success.
status=0
"$DIALBOARD" --export=html -C "$dir" >/dev/full 2>"$E2E_WORK/full.err" || status=$?
[ "$status" -eq 1 ] || fail "an export to a full disk ended with status $status"
grep -q "cannot write" "$E2E_WORK/full.err" || fail "no word of the full disk: $(cat "$E2E_WORK/full.err")"
status=0
"$DIALBOARD" --export=html -C "$E2E_WORK" >"$E2E_WORK/none.html" 2>"$E2E_WORK/none.err" || status=$?
[ "$status" -eq 1 ] || fail "an export without init ended with status $status"
grep -q "init" "$E2E_WORK/none.err" || fail "no word of init: $(cat "$E2E_WORK/none.err")"
[ ! -s "$E2E_WORK/none.html" ] || fail "an export without init wrote a page"
grep -qF 'Bright &amp; &lt;Blue&gt;' "$E2E_WORK/page.html" || fail "the name is not on the page"

# A fresh profile, nothing fetched in the background, no sandbox (CI runs
# as root), and a deadline in case the browser hangs.
timeout 120 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$E2E_WORK/profile" --hide-scrollbars --window-size=800,600 \
  --screenshot="$E2E_WORK/shot.png" "file://$E2E_WORK/page.html" >"$E2E_WORK/browser.log" 2>&1 ||
  fail "the browser failed: $(tail -5 "$E2E_WORK/browser.log")"
[ -s "$E2E_WORK/shot.png" ] || fail "the browser took no screenshot"

# 20 cells by 3 rows of blue; the red glyph (a full block) at least 6 x 12
# pixels; 20 cells of brown; the letters whole above the green row.
"$check" "$E2E_WORK/shot.png" \
  solid 0000aa 100 30 \
  solid ff5555 6 12 \
  inside ff5555 0000aa \
  solid aa5500 100 10 \
  solid 00aa00 100 10 \
  tall ffffff 55ff55 || fail "the screenshot does not show the advertisement's colours"
echo ok
