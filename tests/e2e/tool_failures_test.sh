#!/usr/bin/env bash
# What goes wrong around the SysOp's tools and logs is said, never passed
# over: an export or a report that cannot be written, a FIFO or a device
# named as a log, a session log that cannot be written at the end, and a
# --check run while another copy holds the directory.
source "$(dirname "$0")/lib.sh"

cd "$E2E_WORK"
cp -r "$DIALBOARD_SOURCE_DIR"/sample dir
# A board to call, for the syncterm list.
printf '[Harbour Light BBS]\n\tAddress=harbourlight.example.org\n' >board.lst
"$DIALBOARD" -C dir --import=board.lst >/dev/null || fail "the import failed"

# Standard output that cannot take it: status 1 and one line that says so.
for tool in --export=json --export=csv --export=syncterm --export=html --check; do
  set +e
  "$DIALBOARD" -C dir "$tool" >/dev/full 2>full.err
  status=$?
  set -e
  [ $status -eq 1 ] || fail "$tool >/dev/full ended with $status"
  [ "$(wc -l <full.err)" -eq 1 ] || fail "$tool said: $(cat full.err)"
  grep -qx "dialboard: cannot write the \(export\|report\): No space left on device" full.err ||
    fail "$tool said: $(cat full.err)"
done

# A FIFO or a device as --errors or --log ends the start at once with 2.
mkfifo fifo
refused() {
  local what=$1 status
  shift
  set +e
  timeout 10 "$DIALBOARD" -C dir "$@" </dev/null >refused.out 2>refused.err
  status=$?
  set -e
  [ $status -eq 2 ] || fail "$* ended with $status"
  grep -qx "dialboard: $what: not a regular file or a terminal" refused.err ||
    fail "$* said: $(cat refused.err)"
}
refused "$E2E_WORK/fifo" --errors="$E2E_WORK/fifo" --check
refused "$E2E_WORK/fifo" --log="$E2E_WORK/fifo"
refused /dev/full --log=/dev/full

# --check beside a copy that holds the directory: it waits, says so, and
# then finds the directory whole.
# The holder lets go when told, or when the scratch folder goes with a
# failed test.
flock -x dir/.dialboard.lock -c "touch '$E2E_WORK/held'
  while [ ! -e '$E2E_WORK/release' ] && [ -d '$E2E_WORK' ]; do sleep 0.05; done" &
holder=$!
wait_file "$E2E_WORK/held"
"$DIALBOARD" -C dir --check >check.out 2>check.err &
checker=$!
said_waiting() { grep -q "waiting for another node to finish with the directory" check.err; }
wait_until "--check to say it waits" -- said_waiting
pid_running $checker || fail "--check ended while the directory was held"
touch release
wait $holder
wait $checker || fail "--check found an error: $(cat check.out)"
grep -q "^0 errors, " check.out || fail "--check said: $(cat check.out)"

# A session log that cannot be written when the session ends is said once,
# where the errors go.
start_shell
start_program "$E2E_WORK/dir" "--log=$E2E_WORK/session.log --errors=$E2E_WORK/errors.txt"
past_introduction 61
rm "$E2E_WORK/session.log"
mkfifo "$E2E_WORK/session.log"
keys Escape
wait_for "Thank you for using"
keys Space
check_program_end 0
[ "$(grep -c "session log" errors.txt)" -eq 1 ] || fail "errors.txt: $(cat errors.txt)"
grep -qx "dialboard: the session log $E2E_WORK/session.log could not be written; this session's line is lost" errors.txt ||
  fail "errors.txt: $(cat errors.txt)"
echo ok
