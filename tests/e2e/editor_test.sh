#!/usr/bin/env bash
# The SysOp editor as a SysOp uses it, on a copy of the sample directory:
# add a board with a category, find it on the list and under its category,
# rename it, delete a board before it; init on disk matches after each
# step, the boards after the deleted one keep their own advertisements, and
# the list comes back on the same page and slot.
source "$(dirname "$0")/lib.sh"

DIR="$E2E_WORK/dir"
cp -r "$DIALBOARD_SOURCE_DIR/sample" "$DIR"
cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/original"

# Field values of record N of init: count, name, page0, page1, group.
init_count() { od -An -td2 -N2 "$DIR/init" | tr -d ' '; }
record_field() {
  local n=$1 field=$2 off=$((2 + 47 * $1))
  case $field in
    name) dd if="$DIR/init" bs=1 skip=$off count=35 2>/dev/null | tr -d '\0' ;;
    page0) od -An -tu4 -j $((off + 35)) -N4 "$DIR/init" | tr -d ' ' ;;
    page1) od -An -tu4 -j $((off + 39)) -N4 "$DIR/init" | tr -d ' ' ;;
    group) od -An -tu4 -j $((off + 43)) -N4 "$DIR/init" | tr -d ' ' ;;
  esac
}
expect_init() {
  local count=$1
  [ "$(init_count)" = "$count" ] || fail "init says $(init_count) boards, not $count"
  [ "$(stat -c %s "$DIR/init")" = $((2 + 47 * count)) ] || fail "init is not 2 + 47 x $count bytes"
}

start_shell
type_line "cd dir && '$DIALBOARD'"
past_introduction

# Add: a name, then the Amiga category (page 0, right column, fourth option).
keys a
wait_for "BBS Name:"
tm send-keys -t e2e -l "Zephyr Test Board"
keys Enter
wait_for "SPACE - Toggle Selection"
keys Right Down Down Down Space Enter
wait_for "Total number of BBS's:  61"
wait_arrow 2 9
expect_init 61
[ "$(record_field 60 name)" = "Zephyr Test Board" ] || fail "new record's name"
[ "$(record_field 60 page0)" = $((1 << 19)) ] || fail "new record's categories: $(record_field 60 page0)"
[ "$(record_field 60 page1)" = 0 ] && [ "$(record_field 60 group)" = 0 ] || fail "new record's other masks"
# The records before it are as they were.
cmp -s -n $((47 * 60)) <(tail -c +3 "$E2E_WORK/original/init") <(tail -c +3 "$DIR/init") ||
  fail "the other records changed"

# It is the last board, on the last page.
keys End
wait_for "Last page - Press PG UP for previous screen."
wait_arrow 42 9
wait_row 9 "Zephyr Test Board"  # the last on the list

# Under its category: Amiga chosen, the list holds it with the sample's Amiga boards.
keys s
wait_for "SPACE - Toggle Selection"
keys Right Down Down Down Space Enter
wait_for "Total number of BBS's:  61"
listed_names | grep -qx "Zephyr Test Board" || fail "not listed under its category"
[ "$(listed_names | wc -l)" = "$(matching_names "$DIR/init" $((1 << 19)) 0 | wc -l)" ] || fail "wrong boards under Amiga"
keys s
wait_for "SPACE - Toggle Selection"
keys Escape
wait_for "Last page - Press PG UP for previous screen."

# Rename it; its categories stay; the list comes back on the same page and slot.
keys End
wait_arrow 42 9
keys e
wait_for "BBS Name:"
tm send-keys -t e2e -l "Zephyr Renamed"
keys Enter
wait_for "SPACE - Toggle Selection"
keys Enter
wait_for "Zephyr Renamed"
wait_arrow 42 9
expect_init 61
[ "$(record_field 60 name)" = "Zephyr Renamed" ] || fail "rename not saved"
[ "$(record_field 60 page0)" = $((1 << 19)) ] || fail "rename changed the categories"

# Delete the first board.
keys Home
wait_arrow 2 9
keys d
wait_for "Are you sure?"
keys y
wait_for "Total number of BBS's:  60"
expect_init 60
[ "$(record_field 0 name)" = "$(dd if="$E2E_WORK/original/init" bs=1 skip=49 count=35 2>/dev/null | tr -d '\0')" ] ||
  fail "the second board did not move up"
cmp -s "$DIR/file0000" "$E2E_WORK/original/file0001" || fail "the second board lost its advertisement"
cmp -s "$DIR/file0058" "$E2E_WORK/original/file0059" || fail "the last sample board lost its advertisement"
cmp -s "$DIR/file0000.deleted" "$E2E_WORK/original/file0000" || fail "the deleted board's advertisement is not kept aside"
[ ! -e "$DIR/file0059" ] || fail "the added board, which has no advertisement, got one"

# On the screen: the first board now shows the second's advertisement.
phone=$(grep -ao '555-[0-9]\{4\}' "$E2E_WORK/original/file0001" | head -1)
keys Enter
wait_for "Press any key to return to menu."
wait_for "$phone"
keys Space
wait_for "Total number of BBS's:  60"
wait_arrow 2 9

keys Escape
wait_for "Thank you for using Dialboard v1.0"
echo ok
