#!/usr/bin/env bash
# Served by socat on the loopback with --telnet, the program is reached with
# a plain telnet client in tmux: with no --charset the program asks the
# terminal and sends UTF-8 to this one, the client leaves line mode by itself
# (a Space with no Enter leads on), the keys act, a window smaller than
# 80 x 24 gets the size notice, Esc says goodbye, and the caller's close
# ends the program within a second.
source "$(dirname "$0")/lib.sh"
command -v telnet >/dev/null && command -v socat >/dev/null || fail "telnet and socat are needed (scripts/deps)"

cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/dir"

# One connection served; the program's pid and status noted beside it.
cat >"$E2E_WORK/serve.sh" <<SERVE
cd '$E2E_WORK/dir' || exit 1
exec 3<&0
'$DIALBOARD' --telnet --log='$E2E_WORK/sessions.log' <&3 3<&- &
echo \$! $(into "$E2E_WORK/pid")
wait \$!
echo \$? $(into "$E2E_WORK/status")
SERVE

# Serves one connection on a free loopback port; sets PORT. With nofork the
# program gets the TCP socket itself, as under inetd.
serve() {
  rm -f "$E2E_WORK"/{pid,status}{,.tmp} "$E2E_WORK/socat.err"
  local try
  for try in 1 2 3 4 5 6 7 8; do
    PORT=$((20000 + (RANDOM % 20000)))
    socat "TCP-LISTEN:$PORT,bind=127.0.0.1,reuseaddr" EXEC:"sh $E2E_WORK/serve.sh",nofork \
      2>"$E2E_WORK/socat.err" &
    SOCAT=$!
    wait_until "socat to listen" -- listening_or_gone
    pid_running "$SOCAT" && return 0
  done
  fail "no free port for socat"
}
listening_or_gone() {
  ! pid_running "$SOCAT" || grep -qi ":$(printf %04X "$PORT") 00000000:0000 0A" /proc/net/tcp
}

start_shell
serve
type_line "telnet 127.0.0.1 $PORT"
wait_for "Press any key to continue."
wait_for "╔════════"  # the intro's box drawing, as UTF-8
keys Space  # no Enter: the client is in character mode
wait_for "Total number of BBS's:  60"
wait_arrow 2 9  # on the first slot
keys Down
wait_arrow 2 10
keys PageDown
wait_for "Press PG UP or PG DN to scroll through menu screens."
keys Enter
wait_for "Press any key to return to menu."
keys Escape
wait_for "Press PG UP or PG DN to scroll through menu screens."
wait_arrow 2 10  # back on the same slot

# The caller's window shrinks and grows again.
tm resize-window -t e2e -x 70 -y 20
wait_for "Dialboard needs a terminal of 80 x 24; this one is 70 x 20."
tm resize-window -t e2e -x 80 -y 25
wait_gone "Dialboard needs a terminal"
wait_for "Press PG UP or PG DN to scroll through menu screens."

keys Escape
wait_for "Thank you for using Dialboard v1.0"
status=$(read_whole "$E2E_WORK/status")
[ "$status" = 0 ] || fail "exit status $status after goodbye"
# The log line, written before the status, names the caller's address and
# what the terminal answered.
grep -q ' end=goodbye addr=127\.0\.0\.1 charset=utf8 size=80x25$' "$E2E_WORK/sessions.log" ||
  fail "the log does not name 127.0.0.1: $(cat "$E2E_WORK/sessions.log")"
wait_for "Connection closed by foreign host."
echo "ok visit"

# The caller closes the connection on the list.
serve
type_line "clear; telnet 127.0.0.1 $PORT"
wait_for "Press any key to continue."
keys Space
wait_for "Total number of BBS's:  60"
pid=$(read_whole "$E2E_WORK/pid")
keys C-]
wait_for "telnet>"
type_line close
wait_pid_gone "$pid" 1000
status=$(read_whole "$E2E_WORK/status")
[ "$status" = 0 ] || fail "exit status $status after the close"
echo "ok caller's close"
