#!/usr/bin/env bash
# Narrowing the list by categories, as a user does: S, tick two categories
# on the first page, Enter; the list shows exactly the boards that have one
# of them, its total still counting all; S and Esc bring every board back.
source "$(dirname "$0")/lib.sh"

cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/dir"
start_shell
type_line "cd dir && '$DIALBOARD'"
past_introduction

# Every name the list shows on all its pages, paging with PgDn from the
# first page until the last (a single page has no paging line).
page_is_not() { [ "$(listed_names)" != "$1" ]; }
all_listed() {
  local page
  while :; do
    page=$(listed_names)
    printf '%s\n' "$page"
    if shows "Last page - Press PG UP" || hides "PG DN"; then break; fi
    keys PageDown
    wait_until "the next page" -- page_is_not "$page"
  done
}

keys s
wait_for "Dialboard - Selection Menu"
wait_for "SPACE - Toggle Selection"
# The first two options of the left column: bits 0 and 1 of page 0.
keys Space Down Space
wait_arrow 2 8
arrow_at 2 7 || fail "no tick beside the first option"
keys Enter
wait_for "Total number of BBS's:  60"

matching_names "$E2E_WORK/dir/init" 3 0 | sort >"$E2E_WORK/expected"
[ -s "$E2E_WORK/expected" ] || fail "the sample has no board in those categories"
all_listed | sort -u >"$E2E_WORK/listed"
diff "$E2E_WORK/expected" "$E2E_WORK/listed" || fail "the list does not show exactly the matching boards"

keys s
wait_for "Dialboard - Selection Menu"
keys Escape
wait_for "Total number of BBS's:  60"
keys Home
wait_arrow 2 9
wait_for "First page - Press PG DN"
all_listed | sort -u >"$E2E_WORK/listed"
matching_names "$E2E_WORK/dir/init" 0 0 | sort -u >"$E2E_WORK/expected"
diff "$E2E_WORK/expected" "$E2E_WORK/listed" || fail "Esc did not bring every board back"
[ "$(wc -l <"$E2E_WORK/listed")" -eq 60 ] || fail "not all 60 boards listed"
echo ok
