#!/usr/bin/env bash
# SIGTERM and SIGHUP on the list, in the selection menu and in the editor's
# name prompt end the program with the terminal's settings restored and
# init untouched; killing the window (a terminal hang-up) ends it within a
# second; Ctrl+Z and fg bring the list back in raw mode; a terminal
# smaller than 80 x 24 shows the size notice, and the list comes back
# whole at 80 x 25.
source "$(dirname "$0")/lib.sh"

cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/dir"
cp "$E2E_WORK/dir/init" "$E2E_WORK/init.orig"

# A fresh window with the program on its list.
fresh_list() {
  start_shell
  program_on_list "$E2E_WORK/dir"
}

for sig in TERM HUP; do
  for place in list menu prompt; do
    fresh_list
    case $place in
      menu) keys s; wait_for "Selection Menu" ;;
      prompt) keys e; wait_for "BBS Name:"; keys -l "Half a na"; wait_for "Half a na" ;;
    esac
    kill -"$sig" "$(program_pid)"
    check_program_end $((128 + $(kill -l "$sig")))
    cmp -s "$E2E_WORK/dir/init" "$E2E_WORK/init.orig" || fail "SIG$sig in $place: init changed"
    echo "ok SIG$sig in $place"
  done
done

# The window killed under it: the program sees its terminal hang up.
fresh_list
pid=$(program_pid)
tm kill-server
wait_pid_gone "$pid" 1000
cmp -s "$E2E_WORK/dir/init" "$E2E_WORK/init.orig" || fail "hang-up: init changed"
echo "ok window killed"

# Ctrl+Z, then fg after the shell cleared the screen: the list is drawn
# again, and keys act at once (raw mode is back).
fresh_list
keys C-z
wait_for "Stopped"
type_line "clear"
wait_gone "Total number of BBS's"
type_line "fg"
wait_for "Total number of BBS's:  60"
wait_arrow 2 9  # after fg, on the first slot
keys Down
wait_arrow 2 10
keys Escape
wait_for "Thank you for using Dialboard v1.0"
check_program_end 0
echo "ok Ctrl+Z and fg"

# Ctrl+Z with no job-control shell above: the program is the window's own
# command, so its process group is orphaned and the kernel drops the stop.
# The keys must still act at once, unechoed. The first Down may come while
# the mode is being set back (which drops typed input), so Down is sent
# until the arrow moves.
fresh_server
tm new-session -d -s e2e -x 80 -y 25 -c "$E2E_WORK/dir" -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 "$DIALBOARD"
tm set-option -g status off
tm set-option -g remain-on-exit on  # the goodbye stays to be read
past_introduction
keys C-z
arrow_moved() { keys Down; [ "$(row 9 | cut -c2-4)" != "-->" ] && shows "Total number of BBS's:  60"; }
wait_until "the arrow to move after Ctrl+Z with no shell" -- arrow_moved
hides "^[" || fail "keys echo after Ctrl+Z with no shell"
keys Escape
wait_for "Thank you for using Dialboard v1.0"
echo "ok Ctrl+Z with no job-control shell"

# Too small, then 80 x 25 again.
fresh_list
before=$(screen_colours)
tm resize-window -t e2e -x 60 -y 20
wait_for "Dialboard needs a terminal of 80 x 24; this one is 60 x 20."
tm resize-window -t e2e -x 80 -y 25
wait_gone "Dialboard needs a terminal"
wait_for "Total number of BBS's:  60"
same_as_before() { [ "$(screen_colours)" = "$before" ]; }
wait_until "the list to look as before the resize" -- same_as_before
keys Escape
wait_for "Thank you for using Dialboard v1.0"
check_program_end 0
echo "ok resized"
