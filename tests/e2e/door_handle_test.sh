#!/usr/bin/env bash
# The program as a BBS starts it: a DOOR32.SYS names the caller's socket,
# handed down as descriptor 7, and the minutes left. Callers browse only;
# the caller's time runs out with a warning and then the goodbye; an ASCII
# caller is told the directory needs ANSI; a bad drop file is one line on
# standard error and status 2, with nothing sent anywhere else. Each
# session leaves one line in the log.
source "$(dirname "$0")/lib.sh"
DRIVER=$DIALBOARD_BUILD_DIR/door_driver

cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/dir"
cp "$E2E_WORK/dir/init" "$E2E_WORK/init.orig"
LOG=$E2E_WORK/sessions.log

# DOOR32.SYS with MINUTES left and EMULATION (1 ANSI, 0 ASCII).
door32() {
  printf '%s\r\n' 2 7 2400 "Harbor Lights BBS" 12 "Jane Caller" jcall 50 "$1" "${2:-1}" 3 \
    >"$E2E_WORK/DOOR32.SYS"
}
cat >"$E2E_WORK/door.sh" <<DOOR
#!/bin/sh
echo \$\$ $(into "$E2E_WORK/door.pid")
exec '$DIALBOARD' --dropfile='$E2E_WORK/DOOR32.SYS' --log='$LOG' --minute-seconds=1 "\$@"
DOOR
chmod +x "$E2E_WORK/door.sh"
drive() { "$DRIVER" "$1" "$E2E_WORK/dir" "$E2E_WORK/door.sh" "${@:2}"; }
last_log() { tail -n 1 "$LOG"; }

# A visit on the handle: the callers' list with the caller's name and
# minutes on row 5, A changes nothing, a board read; the goodbye waits for
# a key.
door32 600
drive handle "expect:Press any key to continue." "send: " "expect:Welcome, jcall - " \
  "expect: minutes left - Read Only." "expect:Total number of BBS's:  60" "send:a" "idle:300" \
  $'send:\r' "expect:Press any key to return to menu." "send: " "expect:Use the arrow keys" \
  $'send:\e' "expect:Thank you for using" "send: " "ends:3000" "status:0" \
  "save:$E2E_WORK/visit.out" || fail "the visit on the handle did not complete"
# The name and the minutes left, 600 or, a second on, 599, drawn as one run.
python3 - "$E2E_WORK/visit.out" <<'PY' || fail "row 5 does not show the caller"
import re, sys
out = open(sys.argv[1], "rb").read().decode("cp437")
if not re.search(r"Welcome, jcall - (600|599) minutes left - Read Only\.", out):
    sys.exit(1)
PY
LC_ALL=C grep -q $'\xff\xfb\x01' "$E2E_WORK/visit.out" || fail "no telnet on the BBS's telnet socket"
if LC_ALL=C grep -q "Press A to add" "$E2E_WORK/visit.out"; then fail "the editing line was shown"; fi
if LC_ALL=C grep -q "BBS Name:" "$E2E_WORK/visit.out"; then fail "A opened the editor"; fi
cmp -s "$E2E_WORK/dir/init" "$E2E_WORK/init.orig" || fail "init changed"
last_log | grep -Eq '^[0-9T:-]+Z [0-9T:-]+Z node=3 user="jcall" boards=0 end=goodbye addr=- charset=cp437 size=-$' ||
  fail "log line: $(last_log)"
echo "ok visit on the handle"

# Two minutes of a second each: the warning on row 25, then the goodbye.
door32 2
drive handle "expect:Press any key to continue." "send: " "expect:Total number of BBS's" \
  "expect:One minute left in this session." "expect:Thank you for using Dialboard v1.0" \
  "send: " "ends:3000" "status:0" || fail "the caller's time did not end the session"
last_log | grep -q ' end=time-up addr=- charset=cp437 size=-$' || fail "log line: $(last_log)"
echo "ok time up"

# An ASCII-only caller, and the caller hanging up.
door32 600 0
drive handle "expect:needs an ANSI terminal" "ends:1000" "status:0" "save:$E2E_WORK/ascii.out" ||
  fail "the ASCII caller was not told"
[ "$(tr -d '\r' <"$E2E_WORK/ascii.out" | wc -l)" = 1 ] || fail "more than one line for the ASCII caller"
if LC_ALL=C grep -q $'\e' "$E2E_WORK/ascii.out"; then fail "escape codes sent to an ASCII caller"; fi
last_log | grep -q 'user="jcall" boards=- end=no-ansi addr=- charset=- size=-$' || fail "log line: $(last_log)"
door32 600
drive handle "expect:Press any key to continue." "send: " "expect:Total number of BBS's" close \
  "ends:1000" "status:0" || fail "hang-up on the handle"
last_log | grep -q ' end=hang-up addr=- charset=cp437 size=-$' || fail "log line: $(last_log)"
echo "ok ASCII caller and hang-up"

# Ended by a signal on the list: still one line, saying so.
rm -f "$E2E_WORK/on_list.out"
drive handle "expect:Press any key to continue." "send: " "expect:Total number of BBS's" \
  "save:$E2E_WORK/on_list.out" "ends:5000" &
driver=$!
wait_file "$E2E_WORK/on_list.out"
kill -TERM "$(read_whole "$E2E_WORK/door.pid")"
wait "$driver" || fail "the program did not end on SIGTERM"
last_log | grep -q ' end=signal addr=- charset=cp437 size=-$' || fail "log line: $(last_log)"
echo "ok signal"

# Bad drop files: one line naming the file and line, status 2, nothing else.
cd "$E2E_WORK/dir"
lines_before=$(wc -l <"$LOG")
check_refused() {
  local want=$1 status=0
  shift
  timeout 5 "$DIALBOARD" "$@" >"$E2E_WORK/out" 2>"$E2E_WORK/err" </dev/null || status=$?
  [ "$status" = 2 ] || fail "status $status for $*"
  [ ! -s "$E2E_WORK/out" ] || fail "output for $*"
  [ "$(wc -l <"$E2E_WORK/err")" = 1 ] || fail "not one line: $(cat "$E2E_WORK/err")"
  grep -qF -- "$want" "$E2E_WORK/err" || fail "'$want' not in: $(cat "$E2E_WORK/err")"
}
printf '2\r\n7\r\n2400\r\nBBS\r\n' >"$E2E_WORK/short.sys"
check_refused "short.sys line 5: missing (user record)" --dropfile="$E2E_WORK/short.sys"
check_refused "missing.sys: No such file or directory" --dropfile="$E2E_WORK/missing.sys"
door32 600  # names descriptor 7, which is not open here
check_refused "DOOR32.SYS line 2: handle 7 is not open" --dropfile="$E2E_WORK/DOOR32.SYS"
printf '[bbs]\nfax = 555\n' >dialboard.conf
check_refused "dialboard.conf line 2: unknown key 'fax'"
printf '[bbs]\n\e]0;PWNED\a\e[2J\x9b = 1\n' >dialboard.conf
check_refused "dialboard.conf line 2: unknown key '\x1b]0;PWNED\x07\x1b[2J\x9b'"
rm dialboard.conf
# The caller's handle must be a socket: a file, a pipe or a folder there
# is refused, and nothing is written into it.
: >"$E2E_WORK/handle.file"
check_refused "DOOR32.SYS line 2: handle 7 is a regular file, not the caller's socket" \
  --dropfile="$E2E_WORK/DOOR32.SYS" 7>>"$E2E_WORK/handle.file"
[ ! -s "$E2E_WORK/handle.file" ] || fail "bytes written into a file given as the handle"
check_refused "handle 7 is a pipe" --dropfile="$E2E_WORK/DOOR32.SYS" 7> >(cat >/dev/null)
check_refused "handle 7 is a folder" --dropfile="$E2E_WORK/DOOR32.SYS" 7<"$E2E_WORK"
# Drop files that say what is wrong with them, and one that is a FIFO.
printf '9\r\n7\r\n2400\r\n' >"$E2E_WORK/comm9.sys"
check_refused "comm9.sys line 1: comm type 9 is none of 0 (local), 1 (serial) or 2 (telnet)" \
  --dropfile="$E2E_WORK/comm9.sys"
{ printf '2\r\n7\r\n2400\r\n'; head -c 1000000 /dev/zero | tr '\0' x; printf '\r\n'; } >"$E2E_WORK/long.sys"
check_refused "long.sys line 4: BBS name is 1000000 bytes long" --dropfile="$E2E_WORK/long.sys"
mkfifo "$E2E_WORK/fifo.sys"
check_refused "fifo.sys: not a regular file" --dropfile="$E2E_WORK/fifo.sys"
check_refused "init: is one of the directory's own files" --log=init
[ "$(wc -l <"$LOG")" = "$lines_before" ] || fail "a refused start was logged"
cmp -s init "$E2E_WORK/init.orig" || fail "init changed"
echo "ok refused starts"
