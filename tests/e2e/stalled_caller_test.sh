#!/usr/bin/env bash
# A caller who stops reading: with the program stuck writing to them (PgDn
# and PgUp typed until it takes no more), SIGTERM, SIGHUP and SIGINT each
# end it within a second, over a socket pair, pipes and a terminal; with no
# signal it gives up on the caller after its write wait (shortened here
# through the environment) and ends with status 0.
source "$(dirname "$0")/lib.sh"
DRIVER=$DIALBOARD_BUILD_DIR/door_driver

cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/dir"
drive() { "$DRIVER" "$1" "$E2E_WORK/dir" "$DIALBOARD" "${@:2}"; }
stuck=("expect:Press any key to continue." "send: " "expect:Total number of BBS's:  60" stall flood)

for mode in socket pipes pty; do
  for sig in TERM HUP INT; do
    drive "$mode" "${stuck[@]}" "signal:$sig" ends:1000 "died:$sig" || fail "$mode: SIG$sig"
    echo "ok $mode SIG$sig"
  done
  DIALBOARD_WRITE_WAIT_MS=1000 drive "$mode" "${stuck[@]}" ends:3000 status:0 ||
    fail "$mode: never gave up on the caller"
  echo "ok $mode write wait"
done
