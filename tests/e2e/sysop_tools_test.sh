#!/usr/bin/env bash
# Keeping a directory from the shell: a SyncTERM list imported into a new
# folder, whose boards the program then lists with advertisements that
# show how to call them; --check on a sound and a broken folder; an export
# that imports back to the same init; and '/' finding a board on the list.
source "$(dirname "$0")/lib.sh"

cd "$E2E_WORK"
mkdir mine
cp "$DIALBOARD_SOURCE_DIR"/sample/{intro,select.0,select.1} mine/
printf '\0\0' >mine/init
cat >syncterm.lst <<'LST'
; exported from SyncTERM
[Harbour Light BBS]
	Address=harbourlight.example.org
	Port=2323
	ConnectionType=Telnet
	Comment=Door games every night
	Password=hunter2

[Secure Shell Shack]
	Address=shack.example.net
	Port=22
	ConnectionType=SSH
LST

"$DIALBOARD" -C mine --import=syncterm.lst >import.out 2>import.err ||
  fail "import failed: $(cat import.err)"
grep -qx "2 added, 0 updated, 0 unchanged." import.out || fail "import said: $(cat import.out)"
[ -s mine/file0000 ] && [ -s mine/file0001 ] || fail "no advertisements made"

# The boards match no category yet: --check notes it, the two boards in
# one line (each on its own with --verbose), but finds no error. The
# sample's introduction is noted too.
"$DIALBOARD" --check -C mine >check.out || fail "check found an error: $(cat check.out)"
grep -qx "note: 2 boards that match no option, listed only when nothing is ticked: board 0 and board 1" \
  check.out || fail "no note on the new boards: $(cat check.out)"
grep -q "^intro:11: note: still the sample's introduction" check.out || fail "no note on the intro"
"$DIALBOARD" --check --verbose -C mine >verbose.out || fail "check found an error: $(cat verbose.out)"
grep -q "init: note: board 0 'Harbour Light BBS' matches no option" verbose.out ||
  fail "no note on the new board: $(cat verbose.out)"

# A broken page file: status 1 and the line named.
cp -r mine broken
printf '3\n1\n%s\n' "$(printf 'L%.0s' {1..40})" >>broken/select.0
set +e
"$DIALBOARD" --check -C broken >broken.out
status=$?
"$DIALBOARD" --check --export=json >/dev/null 2>usage.err
usage=$?
set -e
[ $status -eq 1 ] || fail "--check on a broken folder ended with $status"
grep -q "^select.0:[0-9]*: error: line of 40 characters" broken.out || fail "$(cat broken.out)"
[ $usage -eq 2 ] || fail "two tools at once ended with $usage"

# Export and import back into an empty folder: the same init.
mkdir copy
"$DIALBOARD" -C mine --export=csv >boards.csv
"$DIALBOARD" -C copy --import=boards.csv >/dev/null 2>&1 || fail "import of the export failed"
cmp mine/init copy/init || fail "the round trip changed init"

# An import's messages quote the file's text with its control bytes shown.
printf 'name,page0_mask\nX,\e]0;PWNED\a\xc2\x9b2J\n' >hostile.csv
"$DIALBOARD" -C copy --import=hostile.csv >/dev/null 2>hostile.err && fail "a bad mask was imported"
grep -qF "'\x1b]0;PWNED\x07\xc2\x9b2J'" hostile.err || fail "import said: $(cat -v hostile.err)"
if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f]' hostile.err; then fail "a raw control byte in: $(cat -v hostile.err)"; fi

# In the program: the first board's advertisement shows its address; '/'
# then finds the second board.
start_shell
start_program "$E2E_WORK/mine"
wait_for "Press any key to continue."
keys Space
wait_for "Total number of BBS's:  2"
keys Enter
wait_for "harbourlight.example.org"
shows "Telnet" || fail "the connection type is not shown"
hides "hunter2" || fail "the password is shown"
keys Space
wait_for "Total number of BBS's:  2"
keys / s h a c k Enter
wait_arrow 2 10  # on the second board
keys Enter
wait_for "shack.example.net"
keys Space
wait_for "Total number of BBS's:  2"
keys Escape
check_program_end 0
echo ok
