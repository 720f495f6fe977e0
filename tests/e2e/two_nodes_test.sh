#!/usr/bin/env bash
# Two copies of the program on one folder, as two nodes of a BBS: one
# deletes the first board while the other, started before, adds one, in
# both orders. Both changes end up in init, no board comes back, and every
# board still shows its own advertisement.
source "$(dirname "$0")/lib.sh"

DIR="$E2E_WORK/dir"

# A folder of N boards "Board 00000" ... whose advertisements hold their names.
make_folder() {
  rm -rf "$DIR"
  cp -r "$DIALBOARD_SOURCE_DIR/sample" "$DIR"
  rm -f "$DIR"/file*
  perl -e 'print pack("v", $ARGV[0]); print pack("a47", sprintf("Board %05d", $_)) for 0 .. $ARGV[0] - 1' "$1" >"$DIR/init"
  (cd "$DIR" && for ((i = 0; i < $1; i++)); do printf 'Board %05d\n' $i >"$(printf 'file%04d' $i)"; done)
}

# The names in init, one a line (every mask is zero).
init_names() { tail -c +3 "$DIR/init" | tr -s '\0' '\n'; }

# Every board's advertisement is its own, and none is left past the end.
check_advertisements() {
  local n
  n=$(init_names | wc -l)
  [ -e "$DIR/$(printf 'file%04d' "$n")" ] && fail "an advertisement past the last board"
  diff <(init_names) <(cd "$DIR" && for ((i = 0; i < n; i++)); do
    if [ -e "$(printf 'file%04d' $i)" ]; then cat "$(printf 'file%04d' $i)"; else
      init_names | sed -n "$((i + 1))p"; fi
  done) >/dev/null || fail "a board shows another board's advertisement"
}

# Window W (0 or 1) of the session.
keys_to() { local w=$1; shift; tm send-keys -t "e2e:$w" "$@"; }
shows_in() { grep -qF -- "$2" <<<"$(tm capture-pane -p -t "e2e:$1")"; }
wait_in() { wait_until "'$2' in window $1" -- shows_in "$1" "$2"; }
# Row N of window W holds TEXT.
row_in() { grep -qF -- "$3" <<<"$(tm capture-pane -p -t "e2e:$1" | sed -n "${2}p")"; }

start_nodes() {
  start_shell
  tm new-window -t e2e:1 -c "$DIR" "'$DIALBOARD'"
  tm send-keys -t e2e:0 "cd '$DIR' && '$DIALBOARD'" Enter
  for w in 0 1; do
    wait_in $w "Press any key to continue."
    keys_to $w Space
    wait_in $w "Total number of BBS's:  60"
  done
}

# The list's count stays on screen under the prompt: what changes is the
# first slot, where the second board moves up once the delete is done.
delete_first() {  # window
  keys_to "$1" d
  wait_in "$1" "Are you sure?"
  keys_to "$1" y
  wait_until "the second board first in window $1" -- row_in "$1" 9 "Board 00001"
}

add_board() {  # window name
  keys_to "$1" a
  wait_in "$1" "BBS Name:"
  keys_to "$1" -l "$2"
  keys_to "$1" Enter
  wait_in "$1" "SPACE - Toggle Selection"
  keys_to "$1" Enter
  wait_in "$1" "Total number of BBS's:  "
}

# A deletes the first board; B, which loaded the 60 before, then adds one.
make_folder 60
start_nodes
delete_first 0
wait_in 0 "Total number of BBS's:  59"
add_board 1 "Newcomer"
wait_in 1 "Total number of BBS's:  60"
[ "$(init_names | head -1)" = "Board 00001" ] || fail "the deleted board came back"
[ "$(init_names | tail -1)" = "Newcomer" ] || fail "the added board is not last"
[ "$(init_names | wc -l)" = 60 ] || fail "init holds $(init_names | wc -l) boards"
check_advertisements
# A follows when its list is next drawn: the new count, B's board last.
keys_to 0 s
wait_in 0 "SPACE - Toggle Selection"
keys_to 0 Enter
wait_in 0 "Total number of BBS's:  60"
keys_to 0 End
wait_in 0 "Newcomer"

# The other order: A adds, then B deletes the first board.
fresh_server
make_folder 60
start_nodes
add_board 0 "Newcomer"
wait_in 0 "Total number of BBS's:  61"
delete_first 1
wait_in 1 "Total number of BBS's:  60"
[ "$(init_names | head -1)" = "Board 00001" ] || fail "the first board was not deleted"
[ "$(init_names | tail -1)" = "Newcomer" ] || fail "the added board was lost"
[ "$(init_names | wc -l)" = 60 ] || fail "init holds $(init_names | wc -l) boards"
check_advertisements

# A's list still shows the deleted board first; the board A opens below it
# shows its own advertisement, never its neighbour's.
keys_to 0 Home Down Enter
wait_in 0 "Press any key to return to menu."
(wait_in 0 "Board 00001") || fail "A showed another board's advertisement"

# A caller who hangs up while another node holds the directory is let go
# at once, not when the lock frees.
(
  exec 9>"$DIR/.dialboard.lock"
  flock -x 9
  exec tail -f /dev/null
) &
holder=$!
wait_until "the lock held" -- bash -c "! flock -n -s '$DIR/.dialboard.lock' true"
"$DIALBOARD_BUILD_DIR/door_driver" socket "$DIR" "$DIALBOARD" arg:--read-only \
  "expect:Press any key to continue." "send: " "expect:Waiting for another node" close ends:1500 \
  status:0 || fail "a hang-up while waiting for the lock"
kill "$holder"
wait "$holder" 2>/dev/null || true
echo PASS
