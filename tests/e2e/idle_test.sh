#!/usr/bin/env bash
# --idle: a caller who presses nothing is asked on row 25 whether they are
# still there, then let go with the goodbye screen and status 0. A key
# during the notice only answers it: the row comes back as it was and the
# session carries on (Esc does not end it, Down does not move the arrow).
source "$(dirname "$0")/lib.sh"
DRIVER=$DIALBOARD_BUILD_DIR/door_driver

cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/dir"
notice="Are you still there? Press any key."

# As a door.
"$DRIVER" socket "$E2E_WORK/dir" "$DIALBOARD" arg:--idle=2s "expect:Press any key to continue." \
  "send: " "expect:Total number of BBS's:  60" "expect:$notice" $'send:\e' "expect:$notice" \
  "expect:Thank you for using Dialboard v1.0" "send: " ends:3000 status:0 || fail "door"
echo "ok door"

# On a terminal, where the rows can be read.
start_shell
start_program "$E2E_WORK/dir" --idle=2s
wait_for "Press any key to continue."
keys Space
wait_for "Total number of BBS's:  60"
before=$(screen_text)
wait_for "$notice"
[ "$(row 25 | sed 's/ *$//')" = "$(printf '%23s%s' '' "$notice")" ] || fail "notice: $(row 25)"
keys Down
wait_gone "$notice"
# The text only: the renderer may draw the row's blanks in another
# foreground, which no one sees.
same_as_before() { [ "$(screen_text)" = "$before" ]; }
wait_until "the list as it was before the notice" -- same_as_before
wait_for "$notice"
wait_for "Thank you for using Dialboard v1.0"
check_program_end 0
echo "ok terminal"
