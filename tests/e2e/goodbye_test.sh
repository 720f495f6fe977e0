#!/usr/bin/env bash
# A telnet caller sees the goodbye: served by socat with --telnet, a client
# on the loopback goes to the list and presses Esc; the whole goodbye
# arrives at least 2 s before the line drops (it stays up 3 s). With the
# wait made long, a key ends it at once; so does the caller's hang-up.
source "$(dirname "$0")/lib.sh"
command -v socat >/dev/null || fail "socat is needed (scripts/deps)"

cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/dir"

# One connection served, the program's status noted; LINGER, when set, is
# how long the goodbye waits (in ms).
serve() {
  rm -f "$E2E_WORK"/status{,.tmp}
  cat >"$E2E_WORK/serve.sh" <<SERVE
cd '$E2E_WORK/dir' || exit 1
${LINGER:+DIALBOARD_LINGER_MS=$LINGER} '$DIALBOARD' --telnet --read-only
echo \$? $(into "$E2E_WORK/status")
SERVE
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

# A caller who answers no telnet option and no question of the probe (a
# CP437 terminal, then), as far as the goodbye, then: `wait` for the drop,
# `key` to press a key once the goodbye is there, or `hang-up`. Prints how
# long after the goodbye's last byte the line dropped, in seconds.
caller() {
  python3 - "$PORT" "$1" <<'PY'
import socket, sys, time
port, then = int(sys.argv[1]), sys.argv[2]
s = socket.create_connection(("127.0.0.1", port), timeout=30)
got = b""
def until(text):
    global got
    while text not in got:
        chunk = s.recv(65536)
        if not chunk:
            sys.exit("the line dropped before %r" % text)
        got += chunk
until(b"Press any key to continue.")
s.sendall(b" ")
until(b"Total number of BBS's:  60")
got = b""
s.sendall(b"\x1b")
until(b"Thank you for using Dialboard v1.0")
until(b"QUILLHAVEN BBS")
last = time.monotonic()
if then == "key":
    s.sendall(b"x")
elif then == "hang-up":
    s.close()
    sys.exit(0)
while True:
    chunk = s.recv(65536)
    if not chunk:
        break
    last = time.monotonic()
    got += chunk
print("%.2f" % (time.monotonic() - last))
PY
}

serve
gap=$(caller wait) || fail "the caller did not get the goodbye"
python3 -c "import sys; sys.exit(float('$gap') < 2.0)" || fail "the line dropped $gap s after the goodbye"
[ "$(read_whole "$E2E_WORK/status")" = 0 ] || fail "exit status $(cat "$E2E_WORK/status")"
echo "ok the goodbye stood $gap s before the drop"

# The wait made a minute long: a key ends it, as does a hang-up.
LINGER=60000
for then in key hang-up; do
  serve
  caller "$then" >/dev/null || fail "$then: the caller did not get the goodbye"
  [ "$(read_whole "$E2E_WORK/status" 10)" = 0 ] || fail "$then: exit status $(cat "$E2E_WORK/status")"
  echo "ok $then ends the goodbye"
done
