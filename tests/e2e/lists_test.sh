#!/usr/bin/env bash
# The lists a SysOp has, as they come: a BBS guide zipped with its
# syncterm.lst and CSV, imported with one command (its Tags filed through
# the sample's [categories], every description whole in the export); a
# FidoNet nodelist, imported twice without a change, then brought to next
# week's with its difference file; and the messages that name the way out
# of a fault.
source "$(dirname "$0")/lib.sh"

cd "$E2E_WORK"
lists="$DIALBOARD_SOURCE_DIR/testdata/lists"
new_folder() {
  mkdir "$1"
  cp "$DIALBOARD_SOURCE_DIR"/sample/{intro,select.0,select.1,dialboard.conf} "$1"/
  printf '\0\0' >"$1"/init
}
said() { grep -qxF -- "$1" "$2" || fail "expected '$1' in $2: $(cat "$2")"; }
# Every file of the folder: its name, size, modification time and bytes.
state() { (cd "$1" && for f in $(ls -A); do stat -c '%n %s %y' "$f"; md5sum <"$f"; done); }

# The guide, zipped as it is published.
python3 - "$lists" <<'PY'
import sys, zipfile
with zipfile.ZipFile("guide.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.write(sys.argv[1] + "/syncterm.lst", "bbslist/syncterm.lst")
    z.write(sys.argv[1] + "/bbslist.csv", "bbslist/bbslist.csv")
    z.writestr("bbslist/bbslist.txt", "The guide as plain text.\r\n")
PY
new_folder guide
"$DIALBOARD" -C guide --import=guide.zip >out 2>err || fail "the zip: $(cat err)"
said "7 added, 0 updated, 0 unchanged." out
"$DIALBOARD" -C guide --import=guide.zip >out 2>err || fail "the zip again: $(cat err)"
said "0 added, 0 updated, 7 unchanged." out
# Its CSV, by hand: the tags that match no category, once each.
cp "$lists/bbslist.csv" .
"$DIALBOARD" -C guide --import=bbslist.csv >out 2>err || fail "the CSV: $(cat err)"
said "0 added, 7 updated, 0 unchanged." out
said "bbslist.csv:2: note: 7 boards are tagged 'bbs', which matches no category; map it in dialboard.conf's [categories]" err
"$DIALBOARD" -C guide --export=json >boards.json || fail "export failed"
python3 - <<'PY' || fail "the export: $(cat boards.json)"
import csv, json
boards = {b["name"]: b for b in json.load(open("boards.json"))}
for row in csv.DictReader(open("bbslist.csv", newline="")):
    assert boards[row["Name"]]["comment"] == row["Description"], row["Name"]
assert "Amiga" in boards["Absinthe BBS"]["categories"]
assert "Amiga" in boards["Amiga Junction"]["categories"]
assert "Amiga" not in boards["Harbour Light"]["categories"]
assert "Wrong Number ][ BBS" in boards
PY

# The nodelist: its telnet systems; the same list again changes no file;
# next week's by its difference file.
new_folder fido
"$DIALBOARD" -C fido --import="$lists/NODELIST.038" >out 2>err || fail "the nodelist: $(cat err)"
said "7 added, 0 updated, 0 unchanged." out
before=$(state fido)
"$DIALBOARD" -C fido --import="$lists/NODELIST.038" >out 2>err || fail "again: $(cat err)"
said "0 added, 0 updated, 7 unchanged." out
[ "$(state fido)" = "$before" ] || fail "the same nodelist again changed the folder"
"$DIALBOARD" -C fido --import="$lists/NODELIST.038" --diff="$lists/NODEDIFF.045" --prune >out 2>err ||
  fail "the difference file: $(cat err)"
said "1 added, 1 updated, 4 unchanged." out
said "  Port Only" out
"$DIALBOARD" -C fido --export=csv >fido.csv || fail "export failed"
grep -q '^2,The Outpost,.*,outpost.example.com,2324,Telnet,' fido.csv || fail "$(cat fido.csv)"

# A name too long: the error quotes it and names the ways out; with
# --keep-going the board left out is named with its line.
printf 'name,address\nShort,a.example.org\nThe Quite Remarkably Long-Named Board,b.example.org\n' >long.csv
before=$(state guide)
if "$DIALBOARD" -C guide --import=long.csv >out 2>err; then fail "a name too long was taken"; fi
said "long.csv:3: the name 'The Quite Remarkably Long-Named Board' is 37 characters long; at most 34 fit (--shorten cuts such names at a word boundary, --keep-going imports the other boards)" err
said "dialboard: nothing imported; --keep-going imports the boards without faults, leaving out those named above." err
[ "$(state guide)" = "$before" ] || fail "a refused import changed the folder"
if "$DIALBOARD" -C guide --import=long.csv --keep-going >out 2>err; then fail "--keep-going hid the fault"; fi
grep -qF "long.csv:3: 'The Quite Remarkably Long-Named Board' left out: the name" err || fail "$(cat err)"
said "1 added, 0 updated, 0 unchanged." out
echo ok
