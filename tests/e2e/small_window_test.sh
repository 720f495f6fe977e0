#!/usr/bin/env bash
# In a window of 80 x 24 the introduction, the list (header, names and the
# editing line on its last row), an advertisement and the selection menu
# all show. At 80 x 20 only the size notice shows: keys typed there do
# nothing, the screen it interrupted comes back at 80 x 24, and Esc there
# ends the program within a second with status 0.
source "$(dirname "$0")/lib.sh"

cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/dir"

start_shell
tm resize-window -t e2e -x 80 -y 24
start_program "$E2E_WORK/dir"
past_introduction
wait_for "Dialboard"
wait_row 24 "Press A to add a new BBS, or E to edit, or D to delete."
wait_arrow 2 8  # row 9 of the screen, a row up
keys Enter
wait_for "Press any key to return to menu."
keys Space
wait_arrow 2 8
keys s
wait_for "Dialboard - Selection Menu"
keys Escape
wait_arrow 2 8
echo "ok 80 x 24"

# Too small: keys do nothing, then the list comes back as it was.
tm resize-window -t e2e -x 80 -y 20
wait_for "Dialboard needs a terminal of 80 x 24; this one is 80 x 20."
keys Down Down Enter s a
tm resize-window -t e2e -x 80 -y 24
wait_gone "Dialboard needs a terminal"
wait_arrow 2 8
hides "Selection Menu" || fail "a key typed at the size notice was acted on"
echo "ok keys at the size notice do nothing"

# Esc at the size notice ends the program at once.
tm resize-window -t e2e -x 80 -y 20
wait_for "Dialboard needs a terminal of 80 x 24; this one is 80 x 20."
pid=$(program_pid)
keys Escape
wait_pid_gone "$pid" 1000
check_program_end 0
echo "ok Esc at the size notice"
