#!/usr/bin/env bash
# C calls a board. A copy of the sample gains boards whose addresses are
# loopback ports: one where socat serves a second copy of the program with
# --telnet, one that never answers (a fake board whose backlog is full).
# In tmux, the SysOp calls the second copy: its introduction shows, the
# arrows move its list, Ctrl+] then H brings the advertisement back; the
# second copy saying goodbye (a remote that hangs up) brings it back too,
# with "The board hung up."; Esc gives up on the silent address. Then the
# first copy is served as a door with a drop file, reached with telnet: its
# caller is refused until dialboard.conf says [call] callers = yes, and then
# calls, the menu naming the minutes left. The log names every call.
#
# Inside a network namespace of its own with only loopback up, where one
# can be had, so that nothing, not even a name lookup, leaves the machine;
# elsewhere with numeric loopback addresses only (all it calls).
source "$(dirname "$0")/loopback_only.sh"
source "$(dirname "$0")/lib.sh"
command -v telnet >/dev/null && command -v socat >/dev/null || fail "telnet and socat are needed (scripts/deps)"

LOG=$E2E_WORK/sessions.log
cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/home"
cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/remote"
# The called copy's introduction, its box drawing in CP437.
printf '\x1b[1;33mREMOTE COPY \xc9\xcd\xcd\xbb\x1b[0m\r\n' >"$E2E_WORK/remote/intro"

SERVERS=()
FARM=
call_cleanup() {
  local status=$?
  local pid
  if [ $status -ne 0 ] && tm has-session 2>/dev/null; then
    echo "--- screen at failure ---" >&2
    tm capture-pane -p -t e2e >&2 || true
    cat "$E2E_WORK/socat.err" >&2 2>/dev/null || true
  fi
  for pid in "${SERVERS[@]}" $FARM; do kill "$pid" 2>/dev/null || true; done
  tm kill-server 2>/dev/null || true
  rm -rf "$E2E_WORK"
  exit $status
}
trap call_cleanup EXIT

# Serves SCRIPT for every connection on a free loopback port; sets PORT.
serve() {
  local script=$1 try pid
  for try in 1 2 3 4 5 6 7 8; do
    PORT=$((20000 + (RANDOM % 20000)))
    socat "TCP-LISTEN:$PORT,bind=127.0.0.1,reuseaddr,fork" EXEC:"sh $script",nofork \
      2>>"$E2E_WORK/socat.err" &
    pid=$!
    SOCAT=$pid
    wait_until "socat to listen" -- listening_or_gone
    if pid_running "$pid"; then
      SERVERS+=("$pid")
      return 0
    fi
  done
  fail "no free port for socat"
}
listening_or_gone() {
  ! pid_running "$SOCAT" || grep -qi ":$(printf %04X "$PORT") 00000000:0000 0A" /proc/net/tcp
}

cat >"$E2E_WORK/remote.sh" <<REMOTE
cd '$E2E_WORK/remote' || exit 1
DIALBOARD_LINGER_MS=0 exec '$DIALBOARD' --telnet --read-only
REMOTE
serve "$E2E_WORK/remote.sh"
REMOTE_PORT=$PORT

# A board that never answers: its listening queue is full.
"$DIALBOARD_BUILD_DIR/fake_board_farm" --ports="$E2E_WORK/ports" --lifetime=280 \
  backlog-full@127.0.0.9 &
FARM=$!
wait_file "$E2E_WORK/ports"
SILENT_PORT=$(awk '{print $3; exit}' "$E2E_WORK/ports")

printf 'name,address,port,type\nLoopback Board,127.0.0.1,%s,Telnet\nSilent Board,127.0.0.9,%s,Telnet\n' \
  "$REMOTE_PORT" "$SILENT_PORT" >"$E2E_WORK/boards.csv"
"$DIALBOARD" -C "$E2E_WORK/home" --import="$E2E_WORK/boards.csv" >/dev/null || fail "the import failed"

# From the list to the advertisement of the Loopback Board, the last page's
# first board of the right column (the Silent Board is under it).
to_the_loopback_board() {
  keys End
  wait_arrow 42 10
  keys Up
  wait_arrow 42 9
  keys Enter
  wait_for "Press any key to return to menu."
}

# Calls the second copy and goes on to its list.
call_the_remote() {
  keys c
  wait_for "REMOTE COPY ╔══╗"
  wait_for "Press any key to continue."
  keys Space
  wait_for "Total number of BBS's:  60"
}

start_shell
start_program "$E2E_WORK/home" "--log='$LOG'"
past_introduction 62
to_the_loopback_board
wait_row 23 "Press C to call this board at 127.0.0.1:$REMOTE_PORT."

# Ctrl+] then H.
call_the_remote
wait_arrow 2 9
keys Down
wait_arrow 2 10
keys C-]
wait_row 25 "Call menu:  H hangs up   R or Esc goes back to the call"
keys r
wait_gone "Call menu:"
keys Down
wait_arrow 2 11
keys C-]
wait_row 25 "Call menu:"
keys h
wait_row 23 "Press C to call this board at 127.0.0.1:$REMOTE_PORT."
wait_row 25 "Press any key to return to menu."
echo "ok call and hang up"

# The window's new size reaches the remote: it says the window is too small.
call_the_remote
tm resize-window -t e2e -x 70 -y 20
wait_for "Dialboard needs a terminal of 80 x 24; this one is 70 x 20."
tm resize-window -t e2e -x 80 -y 25
wait_gone "Dialboard needs a terminal"
wait_for "Total number of BBS's:  60"
keys C-]
wait_row 25 "Call menu:"
keys h
wait_row 25 "Press any key to return to menu."
echo "ok the window's size"

# The remote says goodbye and hangs up.
call_the_remote
keys Escape
wait_row 25 "The board hung up.  Press any key."
keys x
wait_row 25 "Press any key to return to menu."
wait_row 23 "Press C to call this board at 127.0.0.1:$REMOTE_PORT."
keys Escape
wait_for "Use the arrow keys to move the cursor."
echo "ok the remote hangs up"

# C on the list calls the board under the arrow; Esc gives up on a silent one.
keys Down
wait_arrow 42 10
keys c
wait_row 25 "Calling Silent Board at 127.0.0.9:$SILENT_PORT...  Esc gives up"
keys Escape
wait_row 25 "Press any key to return to menu."
hides "No answer after" || fail "the silent board was not given up on"
keys Escape
wait_for "Use the arrow keys to move the cursor."
keys Escape
wait_for "Thank you for using Dialboard v1.0"
check_program_end 0
echo "ok Esc gives up"

# A fatal signal in a call ends the program as ever, the call's line written.
start_program "$E2E_WORK/home" "--log='$LOG'"
past_introduction 62
to_the_loopback_board
call_the_remote
kill -TERM "$(program_pid)"
check_program_end 143
grep -q " call=60 .* end=signal$" "$LOG" || fail "no log line for the call a signal ended: $(cat "$LOG")"
echo "ok a signal in a call"

grep -q " call=60 board=\"Loopback Board\" to=\"127.0.0.1:$REMOTE_PORT\" type=telnet from_board=[1-9][0-9]* to_board=[1-9][0-9]* end=hung-up$" "$LOG" ||
  fail "no log line for the call hung up: $(cat "$LOG")"
grep -q " call=60 .* end=board-hung-up$" "$LOG" || fail "no log line for the remote's hang-up: $(cat "$LOG")"
grep -q " call=61 board=\"Silent Board\" to=\"127.0.0.9:$SILENT_PORT\" type=telnet from_board=0 to_board=0 end=gave-up$" "$LOG" ||
  fail "no log line for the silent board: $(cat "$LOG")"

# The first copy as a door for a caller of its own, over telnet.
printf '%s\r\n' "Harbor Lights BBS" Sam Sysop COM1 "38400 BAUD,N,8,1" 0 Jane Caller \
  "Columbus, OH" 1 50 42 -1 >"$E2E_WORK/DORINFO1.DEF"
cat >"$E2E_WORK/home.sh" <<HOME
cd '$E2E_WORK/home' || exit 1
DIALBOARD_LINGER_MS=0 exec '$DIALBOARD' --telnet --dropfile='$E2E_WORK/DORINFO1.DEF' --log='$LOG'
HOME
serve "$E2E_WORK/home.sh"
HOME_PORT=$PORT

visit_as_a_caller() {
  type_line "clear; telnet -E 127.0.0.1 $HOME_PORT"
  wait_for "Press any key to continue."
  keys Space
  wait_for "Total number of BBS's:  62"
  to_the_loopback_board
}
leave_as_a_caller() {
  keys Escape
  wait_for "Use the arrow keys to move the cursor."
  keys Escape
  wait_for "Connection closed by foreign host."
}

start_shell
visit_as_a_caller
hides "Press C to call" || fail "a caller who may not call is offered it"
keys c
wait_row 25 "Calling other boards is not open to callers here.  Press any key."
keys x
wait_row 25 "Press any key to return to menu."
leave_as_a_caller
! grep -q 'user="Jane Caller" call=' "$LOG" || fail "a refused caller's call was logged"
echo "ok a door's caller is refused"

echo "callers = yes" >>"$E2E_WORK/home/dialboard.conf"
visit_as_a_caller
wait_row 23 "Press C to call this board at 127.0.0.1:$REMOTE_PORT."
call_the_remote
keys C-]
wait_row 25 "minutes left"
keys h
wait_row 25 "Press any key to return to menu."
leave_as_a_caller
grep -q ' user="Jane Caller" call=60 board="Loopback Board" .* end=hung-up$' "$LOG" ||
  fail "no log line for the caller's call: $(cat "$LOG")"
echo "ok a door's caller calls where the site allows it"
