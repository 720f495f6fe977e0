#!/usr/bin/env bash
# A guide imported month after month: the same file again changes no file;
# a dry run of next month's changes nothing, not even the lock file; next
# month's file (a port changed, a board new, one gone) updates the one,
# adds the other and names the gone one, which --prune then deletes with
# every other board's advertisement still under its number; a file of rows
# all in error with --keep-going writes nothing and says so.
source "$(dirname "$0")/lib.sh"

cd "$E2E_WORK"
mkdir bbs
cp "$DIALBOARD_SOURCE_DIR"/sample/{intro,select.0,select.1} bbs/
printf '\0\0' >bbs/init

# A syncterm.lst: Absinthe BBS on port $1, then the boards named after it.
month() {
  printf '[Absinthe BBS]\n\tAddress=absinthe.example.org\n\tPort=%s\n\n' "$1"
  shift
  for board in "$@"; do printf '[%s]\n\tAddress=%s.example.org\n\n' "$board" "${board// /-}"; done
}
month 1940 "Harbour Light" "Gone Soon" "Dial-up Den" >guide.lst
month 1941 "Harbour Light" "Dial-up Den" "Newcomer" >next.lst

import() { "$DIALBOARD" -C bbs --import="$@" >out 2>err || fail "--import=$*: $(cat err)"; }
said() { grep -qxF -- "$1" out || fail "expected '$1'; the import said: $(cat out)"; }
# Every file of the folder: its name, size, modification time and bytes.
state() { (cd bbs && for f in $(ls -A); do stat -c '%n %s %y' "$f"; md5sum <"$f"; done); }
boards() { perl -e 'read(STDIN, my $b, 2); print unpack("v", $b)' <bbs/init; }

import guide.lst
said "4 added, 0 updated, 0 unchanged."

before=$(state)
import guide.lst
said "0 added, 0 updated, 4 unchanged."
[ "$(state)" = "$before" ] || fail "the same file again changed the folder"

rm bbs/.dialboard.lock
before=$(state)
import next.lst --dry-run --prune
said "Dry run: nothing is changed. The import would give:"
said "1 added, 1 updated, 2 unchanged."
said "To delete, made by an earlier import and no longer in next.lst:"
said "  Gone Soon"
[ "$(state)" = "$before" ] || fail "the dry run changed the folder"

import next.lst
said "1 added, 1 updated, 2 unchanged."
said "Made by an earlier import and no longer in next.lst (--prune deletes them):"
said "  Gone Soon"
[ "$(boards)" = 5 ] || fail "$(boards) boards after next month's import"

import next.lst --prune
said "0 added, 0 updated, 4 unchanged."
said "Deleted, made by an earlier import and no longer in next.lst:"
[ "$(boards)" = 4 ] || fail "$(boards) boards after the prune"
grep -q "gone-soon.example.org\|Gone-Soon.example.org" bbs/file0002.deleted ||
  fail "the gone board's advertisement was not set aside"

# --keep-going with every row in error: status 1, nothing written, and said.
printf 'name,page0_mask\nAbsinthe BBS,x\nHarbour Light,-1\n' >bad.csv
before=$(state)
if "$DIALBOARD" -C bbs --import=bad.csv --keep-going --prune >out 2>err; then
  fail "an import of rows all in error succeeded"
fi
grep -qxF "dialboard: every row is in error; nothing imported." err || fail "it said: $(cat err)"
[ "$(state)" = "$before" ] || fail "an import of rows all in error changed the folder"

# Each board's contact data, read back from the advertisement under its number.
"$DIALBOARD" -C bbs --export=csv >boards.csv || fail "export failed"
for line in "0,Absinthe BBS,.*,file0000,absinthe.example.org,1941," \
  "1,Harbour Light,.*,file0001,Harbour-Light.example.org,," \
  "2,Dial-up Den,.*,file0002,Dial-up-Den.example.org,," \
  "3,Newcomer,.*,file0003,Newcomer.example.org,,"; do
  grep -q "^$line" boards.csv || fail "no line '$line' in: $(cat boards.csv)"
done
[ ! -e bbs/file0004 ] || fail "an advertisement past the last board"
"$DIALBOARD" -C bbs --check >check.out || fail "--check: $(cat check.out)"
echo ok
