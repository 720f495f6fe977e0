#!/usr/bin/env bash
# The program as a BBS door. Driven through a socket pair and through pipes
# (no terminal, no raw mode) it completes a visit and speaks raw CP437; on
# a terminal it speaks UTF-8. When the caller hangs up (input ends, the
# output goes, the socket closes), anywhere, it ends within a second
# without spinning and leaves init as it was. Started with its standard
# descriptors closed, it ends at once.
source "$(dirname "$0")/lib.sh"
DRIVER=$DIALBOARD_BUILD_DIR/door_driver

cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/dir"
cp "$E2E_WORK/dir/init" "$E2E_WORK/init.orig"
drive() { "$DRIVER" "$1" "$E2E_WORK/dir" "$DIALBOARD" "${@:2}"; }

# A whole visit: list, advertisement, a category chosen, goodbye (which
# stays up for the caller until a key).
visit=("expect:Press any key to continue." "send: " "expect:Total number of BBS's:  60"
  $'send:\r' "expect:Press any key to return to menu." "send: " "expect:Use the arrow keys"
  "send:s" "expect:Selection Menu" "send: " $'send:\r' "expect:Total number of BBS's"
  $'send:\e' "expect:Thank you for using Dialboard v1.0" "send: " "ends:3000" "status:0")
for mode in socket pipes; do
  drive "$mode" "${visit[@]}" "save:$E2E_WORK/$mode.out" || fail "$mode: the visit did not complete"
  LC_ALL=C grep -q $'\xcd\xcd\xcd' "$E2E_WORK/$mode.out" || fail "$mode: no CP437 double line"
  if LC_ALL=C grep -q $'\xe2\x95' "$E2E_WORK/$mode.out"; then fail "$mode: UTF-8 in the output"; fi
  # The selection menu's brown as a PC terminal program draws it: SGR 43,
  # with no 256-colour or 24-bit colour anywhere.
  LC_ALL=C grep -q $'\e\[[0-9;]*43[;m]' "$E2E_WORK/$mode.out" || fail "$mode: no SGR 43 for brown"
  if LC_ALL=C grep -Eq $'\e\\[[0-9;]*[34]8;[25];' "$E2E_WORK/$mode.out"; then
    fail "$mode: extended colours sent to a CP437 caller"
  fi
  echo "ok $mode visit"
done
drive pty "expect:Press any key to continue." "send: " "expect:Total number of BBS's:  60" \
  $'send:\e' "expect:Thank you for using Dialboard v1.0" ends:3000 status:0 "save:$E2E_WORK/pty.out" ||
  fail "pty: the visit did not complete"
LC_ALL=C grep -q $'\xe2\x95\x90\xe2\x95\x90' "$E2E_WORK/pty.out" || fail "pty: no UTF-8 double line"
iconv -f UTF-8 -t UTF-16 "$E2E_WORK/pty.out" >/dev/null 2>&1 || fail "pty: output is not UTF-8"
echo "ok pty visit"
# A BBS starts the door in its node folder and names the drop file and the
# log bare: with -C they are still taken from there, and the log names the
# node of DORINFO3.DEF.
mkdir "$E2E_WORK/node3"
printf '%s\r\n' "Harbor Lights BBS" Sam Sysop COM1 "38400 BAUD,N,8,1" 0 Jane Caller \
  "Columbus, OH" 1 50 42 -1 >"$E2E_WORK/node3/DORINFO3.DEF"
"$DRIVER" pipes "$E2E_WORK/node3" "$DIALBOARD" arg:-C "arg:$E2E_WORK/dir" arg:--dropfile=DORINFO3.DEF \
  arg:--log=door.log "expect:Press any key to continue." "send: " "expect:Total number of BBS's" \
  $'send:\e' "expect:Thank you for using Dialboard v1.0" "send: " ends:3000 status:0 ||
  fail "the door with bare names and -C did not run"
grep -q ' node=3 user="Jane Caller" .* end=goodbye' "$E2E_WORK/node3/door.log" ||
  fail "no log line for node 3 in the node folder: $(cat "$E2E_WORK/node3/door.log" 2>&1)"
[ ! -e "$E2E_WORK/dir/door.log" ] || fail "the log went into the directory"
echo "ok names from the node folder"

# A character CP437 lacks, typed at the name prompt: its bell goes out at
# once, not with the next key.
drive pty "expect:Press any key to continue." "send: " "expect:Total number of BBS's:  60" \
  "send:a" "expect:BBS Name:" "send:€" $'expect:\a' close ends:1000 || fail "the bell for € came late"
echo "ok bell at once"

# Hang-ups on the list, after a wait that must cost no CPU time.
on_list=("expect:Press any key to continue." "send: " "expect:Total number of BBS's" "idle:500")
drive pipes "${on_list[@]}" close-input ends:1000 status:0 || fail "input closed"
drive socket "${on_list[@]}" close ends:1000 status:0 || fail "socket closed"
drive pipes "${on_list[@]}" close-output ends:1000 status:0 || fail "output closed"
# ... at the introduction, half-way through a key's sequence, in the
# selection menu and in the editor's name prompt.
drive pipes close-input ends:1000 status:0 || fail "input closed at once"
drive socket "expect:Press any key to continue." "send: " "expect:Total number of BBS's" \
  $'send:\e[' close ends:1000 status:0 || fail "closed inside a sequence"
drive socket "${on_list[@]}" send:s "expect:Selection Menu" "idle:300" close ends:1000 status:0 ||
  fail "closed in the selection menu"
drive pipes "${on_list[@]}" send:e "expect:BBS Name:" "send:Half a na" "idle:300" close-input \
  ends:1000 status:0 || fail "input closed in the name prompt"
cmp -s "$E2E_WORK/dir/init" "$E2E_WORK/init.orig" || fail "init changed"
echo "ok hang-ups"

# Started with standard descriptors closed: a closed input is the end of
# input at once, never a wait on one of the program's own pipes.
for redirect in '<&- >/dev/null' '<&- >&-' '<&- >&- 2>&-'; do
  status=0
  (cd "$E2E_WORK/dir" && eval "timeout 10 \"\$DIALBOARD\" $redirect") || status=$?
  ((status == 0 || status == 1)) || fail "dialboard $redirect: status $status"
done
echo "ok closed descriptors"

# On a terminal with the keys from a pipe whose writer goes away.
mkfifo "$E2E_WORK/keys"
start_shell
start_program "$E2E_WORK/dir" "<'$E2E_WORK/keys'"
exec 3>"$E2E_WORK/keys"
wait_for "Press any key to continue."
printf ' ' >&3
wait_for "Total number of BBS's:  60"
pid=$(program_pid)
cpu=$(cpu_ms "$pid")
sleep 0.5  # not a wait for anything: the span over which CPU time is measured
(($(cpu_ms "$pid") - cpu <= 50)) || fail "the program spins while waiting: $(($(cpu_ms "$pid") - cpu)) ms"
exec 3>&-
wait_pid_gone "$pid" 1000
check_program_end 0
echo "ok writer gone"
