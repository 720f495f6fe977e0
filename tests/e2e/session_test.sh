#!/usr/bin/env bash
# A visit as a user makes it, on a copy of the sample directory:
# introduction, list, next page, an advertisement in colour, back on the
# same page and slot, Esc to the goodbye screen; exit status 0 and the
# terminal's settings as they were. The cursor is hidden on the screens,
# shown at the find prompt and again once the program has ended.
source "$(dirname "$0")/lib.sh"

cursor_is() { [ "$(tm display-message -p -t e2e '#{cursor_flag}')" = "$1" ]; }
cursor_hidden() { cursor_is 0; }
cursor_shown() { cursor_is 1; }

cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/dir"
start_shell
type_line "cd dir && stty -g $(into ../stty.before); '$DIALBOARD'; echo \$? $(into ../status); stty -g $(into ../stty.after)"

past_introduction
wait_arrow 2 9  # on the first slot
wait_until "the cursor hidden on the list" -- cursor_hidden
keys /
wait_for "Find:"
wait_until "the cursor shown at the prompt" -- cursor_shown
keys Escape
wait_gone "Find:"
wait_until "the cursor hidden again" -- cursor_hidden

keys PageDown
wait_for "Press PG UP or PG DN to scroll through menu screens."
keys Down Right
wait_arrow 42 10  # slot 13
name=$(row 10 | cut -c45- | sed 's/ *$//')

keys Enter
wait_for "Press any key to return to menu."
# The advertisement of record 24 + 13 = 37 is shown in its colours.
expected=$(grep -ao '555-[0-9]\{4\}' "$E2E_WORK/dir/file0037" | head -1)
[ -n "$expected" ] && wait_for "$expected"
screen_colours | grep -q $'\e\[[0-9;]*m' || fail "the advertisement shows no colour"

keys Space
wait_for "Press PG UP or PG DN to scroll through menu screens."
wait_arrow 42 10  # back on the same slot
[ "$(row 10 | cut -c45- | sed 's/ *$//')" = "$name" ] || fail "did not come back on the same page"

keys Escape
status=$(read_whole "$E2E_WORK/status")
wait_for "Thank you for using Dialboard v1.0"
[ "$status" = 0 ] || fail "exit status $status"
wait_file "$E2E_WORK/stty.after"
cmp -s "$E2E_WORK/stty.before" "$E2E_WORK/stty.after" || fail "terminal settings changed"
# The goodbye stays above the shell prompt, the cursor back.
screen_text | grep -q "QUILLHAVEN BBS" || fail "goodbye screen gone"
wait_until "the cursor shown at the end" -- cursor_shown
echo ok
