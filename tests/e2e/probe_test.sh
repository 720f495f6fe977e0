#!/usr/bin/env bash
# --probe on a directory whose boards are a farm of fake boards on
# loopback: each board in its class in the status file; a second run
# updates it, and the exports, the web page, the list and the advertisement
# show what it found; probes killed at random instants leave it whole; two at once
# lose nothing; a damaged file is set aside and a FIFO left alone; then
# --prune-silent, with --dry-run first, deletes only the board that has
# not answered for the days given.
#
# Inside a network namespace of its own with only loopback up, where one
# can be had (root, or a user namespace), so that nothing, not even a name
# lookup, leaves the machine; elsewhere with numeric loopback addresses only.
source "$(dirname "$0")/loopback_only.sh"
source "$(dirname "$0")/lib.sh"


FARM_BIN="$DIALBOARD_BUILD_DIR/fake_board_farm"
SCALE=0.2
cd "$E2E_WORK"

# The farm: each kind of board on a loopback address of its own.
kinds=(answers silent refuses emsi binkp hangs-up-at-iac drops-at-answer waits-for-cursor drips
  floods telnet-storm garbage reset-mid-negotiation ssh rlogin)
args=()
for i in "${!kinds[@]}"; do args+=("${kinds[$i]}@127.0.0.$((20 + i))"); done
"$FARM_BIN" --ports=ports --seconds=$SCALE --lifetime=280 "${args[@]}" &
FARM=$!
probe_cleanup() {
  local status=$?
  kill "$FARM" 2>/dev/null || true
  tm kill-server 2>/dev/null || true
  rm -rf "$E2E_WORK"
  exit $status
}
trap probe_cleanup EXIT
wait_file ports

# The directory: a board for each, imported with its address, port and
# connection type, then boards the probe skips and one with no address.
mkdir dir
cp "$DIALBOARD_SOURCE_DIR"/sample/{intro,select.0,select.1} dir/
printf '\0\0' >dir/init
{
  echo "name,address,port,type"
  while read -r kind address port; do
    type=Telnet
    case $kind in ssh) type=SSH ;; rlogin) type=RLogin ;; binkp) type=Raw ;; esac
    echo "Farm $kind,$address,$port,$type"
  done <ports
  echo "Blank Host,bad host,23,Telnet"
  echo "Modem Only,modem.example.org,23,Modem"
  echo "No Address,,,"
  if [ "${E2E_NETNS:-0}" = 1 ]; then echo "Gone Name,gone.invalid,23,Telnet"; fi
} >boards.csv
"$DIALBOARD" -C dir --import=boards.csv >/dev/null || fail "the import failed"

probe() { "$DIALBOARD" -C dir --probe --probe-scale=$SCALE "$@"; }

# The status file, checked whole; prints KEY, TRIES and RESULTS per line,
# divided by tabs.
status_lines() {
  python3 - "$1" <<'PY'
import re, sys
lines = open(sys.argv[1], "rb").read().split(b"\n")
assert lines[0] == b"# dialboard board status 1", "header"
assert lines[-1] == b"", "cut short"
time = re.compile(rb"^(-|\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)$")
for line in lines[1:-1]:
    f = line.split(b"\t")
    assert len(f) == 10, line
    assert all(time.match(f[i]) for i in (1, 2, 3, 6)), line
    assert all(0x20 <= c < 0x7f for c in line.replace(b"\t", b"")), line
    print(f[0].decode(), int(f[4]), f[7].decode(), sep="\t")
PY
}
port_of() { awk -v k="$1" '$1 == k {print $3; exit}' ports; }
addr_of() { echo "$(awk -v k="$1" '$1 == k {print $2; exit}' ports):$(port_of "$1")"; }
result_of() { status_lines dir/board-status | awk -F'\t' -v k="$1" '$1 == k {print $3; exit}'; }
tries_of() { status_lines dir/board-status | awk -F'\t' -v k="$1" '$1 == k {print $2; exit}'; }

probe >run1.out 2>run1.err || fail "the first probe: $(cat run1.err)"
declare -A want=([answers]=answered [silent]=silent [refuses]=refused [emsi]=mail [binkp]=mail
  [hangs-up-at-iac]=mail [drops-at-answer]=mail [waits-for-cursor]=answered [drips]=answered
  [floods]=answered [telnet-storm]=silent [garbage]=answered [reset-mid-negotiation]=reset
  [ssh]=answered [rlogin]=answered)
for kind in "${kinds[@]}"; do
  got=$(result_of "$(addr_of "$kind")")
  [ "$got" = "${want[$kind]}" ] || fail "$kind: '$got', not '${want[$kind]}'"
done
[ "$(result_of 'bad host:23')" = skipped ] || fail "a blank in a host is not skipped"
[ "$(result_of 'modem.example.org:23')" = skipped ] || fail "a modem board is not skipped"
grep -q "note: board [0-9]* 'Modem Only' is skipped: its connection type 'Modem' is not probed" run1.err ||
  fail "no note on the modem board: $(cat run1.err)"
if [ "${E2E_NETNS:-0}" = 1 ]; then
  [ "$(result_of 'gone.invalid:23')" = no-host ] || fail "gone.invalid: $(result_of 'gone.invalid:23')"
fi
grep -qE "^Probed 1[56] addresses of 1[89] boards: 7 answered, 4 mail, 2 silent, 1 refused, (1 no-host, )?1 reset, 2 skipped; 1 board gives no address.$" run1.out ||
  fail "the summary: $(cat run1.out)"
grep -qF "'Farm answers' at $(addr_of answers): answered (first try)" run1.out ||
  fail "no line for a board's first try: $(cat run1.out)"
grep -qF "Welcome to Farm Lane BBS" dir/board-status || fail "no banner kept"
grep -qF "Mystic BBS" dir/board-status || fail "no software named"

# A second run counts a second try for each, and says no change.
probe >run2.out 2>run2.err || fail "the second probe: $(cat run2.err)"
[ "$(tries_of "$(addr_of answers)")" = 2 ] || fail "the second run did not count"
[ "$(result_of "$(addr_of silent)")" = "silent,silent" ] || fail "results: $(result_of "$(addr_of silent)")"
! grep -q "^Changed:" run2.out || fail "a run that changed nothing says: $(cat run2.out)"

# What it keeps shows where a board is: the exports' columns, the web page,
# the mark before each board's arrow place on the list and the line under
# its advertisement.
"$DIALBOARD" -C dir --export=csv >probed.csv || fail "the export failed"
python3 - probed.csv <<'PY' || fail "the export's probe columns: $(cat probed.csv)"
import csv, sys
rows = {r["name"]: r for r in csv.DictReader(open(sys.argv[1], encoding="utf-8", newline=""))}
a, s, m, n = rows["Farm answers"], rows["Farm silent"], rows["Modem Only"], rows["No Address"]
assert (a["status"], a["tries"], a["answers"]) == ("answered", "2", "2"), a
assert len(a["last_answered"]) == 20 and a["last_answered"].endswith("Z"), a
assert (s["status"], s["tries"], s["answers"], s["last_answered"]) == ("silent", "2", "0", ""), s
assert (m["status"], m["tries"]) == ("skipped", "0"), m
assert (n["status"], n["tries"], n["banner_software"]) == ("", "0", ""), n
assert any(r["banner_software"] == "Mystic BBS" for r in rows.values()), rows
PY
"$DIALBOARD" -C dir --export=html >probed.html || fail "the web page failed"
grep -A1 -F '<h2>Farm answers</h2>' probed.html | grep -qF '<p class="status answered">Answered at the last try. Last answered <time' ||
  fail "the web page: $(grep -A1 -F '<h2>Farm answers</h2>' probed.html)"
grep -A1 -F '<h2>Farm silent</h2>' probed.html | grep -qF '<p class="status failing">No answer at the last try (silent). Never answered.</p>' ||
  fail "the web page: $(grep -A1 -F '<h2>Farm silent</h2>' probed.html)"
boards=$(( ${#kinds[@]} + 3 ))
if [ "${E2E_NETNS:-0}" = 1 ]; then boards=$((boards + 1)); fi
start_shell
program_on_list "$E2E_WORK/dir" "$boards"
wait_row 9 "√-->Farm answers"
wait_row 10 "?   Farm silent"
keys Enter
wait_row 24 "√ Last answered: 20"
keys Space
wait_row 9 "√-->Farm answers"
tm kill-server

# One board by number and by name: only its line changes.
probe_one() { "$DIALBOARD" -C dir --probe="$1" --probe-scale=$SCALE; }
probe_one 0 >one.out 2>&1 || fail "--probe=0: $(cat one.out)"
probe_one "  farm SILENT " >one.out 2>&1 || fail "--probe=NAME: $(cat one.out)"
[ "$(tries_of "$(addr_of answers)")" = 3 ] || fail "--probe=0 did not try board 0"
[ "$(tries_of "$(addr_of silent)")" = 3 ] || fail "--probe=NAME did not try it"
[ "$(tries_of "$(addr_of refuses)")" = 2 ] || fail "a one-board probe tried another"
! probe_one "No Such Board" >one.out 2>&1 || fail "an unknown board was probed"
grep -q "no board named 'No Such Board'" one.out || fail "$(cat one.out)"

# Probes killed at random instants: the file is whole each time, and no
# count goes back.
before=$(tries_of "$(addr_of answers)")
for i in $(seq 8); do
  # The program itself, not a subshell around it, is what is killed.
  "$DIALBOARD" -C dir --probe --probe-scale=$SCALE >/dev/null 2>&1 &
  pid=$!
  sleep "$((RANDOM % 30 / 10)).$((RANDOM % 10))"
  kill -KILL $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  status_lines dir/board-status >/dev/null || fail "a killed probe left a damaged file"
  now=$(tries_of "$(addr_of answers)")
  [ "$now" -ge "$before" ] || fail "a killed probe lost a try: $before, then $now"
  before=$now
done

# Two at once: each run's try is kept.
before=$(tries_of "$(addr_of silent)")
probe >a.out 2>&1 &
a=$!
probe >b.out 2>&1 &
b=$!
wait $a || fail "the first of two: $(cat a.out)"
wait $b || fail "the second of two: $(cat b.out)"
[ "$(tries_of "$(addr_of silent)")" = $((before + 2)) ] || fail "two probes at once lost a try"

# A damaged file is set aside whole, and the lines before the damage go on.
cp dir/board-status good-status
printf 'not a status line\n' >>dir/board-status
cp dir/board-status damaged-status
probe >damaged.out 2>damaged.err || fail "a probe over a damaged file: $(cat damaged.err)"
grep -q "board-status: line [0-9]*: 1 fields where there are 10; kept as board-status.bad" damaged.err ||
  fail "the damage is not said: $(cat damaged.err)"
cmp dir/board-status.bad damaged-status || fail "the damaged file was not kept as it was"
status_lines dir/board-status >/dev/null || fail "the new file is not whole"
[ "$(tries_of "$(addr_of silent)")" = $((before + 3)) ] || fail "the lines before the damage were lost"

# A FIFO in its place is said, left alone, and never waited on.
mv dir/board-status kept-status
mkfifo dir/board-status
set +e
timeout 60 "$DIALBOARD" -C dir --probe=0 --probe-scale=$SCALE >fifo.out 2>fifo.err
status=$?
set -e
[ $status -eq 1 ] || fail "a FIFO as the status file ended with $status"
grep -q "board-status: not a regular file; it is left as it is" fifo.err || fail "$(cat fifo.err)"
[ -p dir/board-status ] || fail "the FIFO was replaced"
rm dir/board-status
mv kept-status dir/board-status

# --prune-silent: the silent board given up long ago (3 failures over 60
# days, nothing since), the refused one failing only lately: --dry-run
# names only the first and changes nothing; then it goes, as a delete goes.
python3 - dir/board-status "$(addr_of silent)" "$(addr_of refuses)" <<'PY'
import sys, time
path, silent, refused = sys.argv[1:]
def iso(t): return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(t))
now, day = time.time(), 86400
lines = open(path).read().split("\n")
out = []
for line in lines:
    f = line.split("\t")
    if f[0] == silent:
        f[1:8] = [iso(now - 60 * day), "-", iso(now - 30 * day), "3", "0", iso(now - 60 * day),
                  "silent,silent,silent"]
    elif f[0] == refused:
        f[1:8] = [iso(now - 90 * day), iso(now - 3 * day), iso(now), "4", "1", iso(now - 2 * day),
                  "answered,refused,refused,refused"]
    out.append("\t".join(f))
open(path, "w").write("\n".join(out))
PY
cp dir/init init-before
"$DIALBOARD" -C dir --prune-silent=30 --dry-run >dry.out 2>dry.err || fail "dry run: $(cat dry.err)"
grep -q "^Dry run: nothing is changed. --prune-silent=30 would delete:" dry.out || fail "$(cat dry.out)"
grep -q "'Farm silent' at $(addr_of silent), never answered" dry.out || fail "$(cat dry.out)"
[ "$(grep -c "^  board" dry.out)" = 1 ] || fail "the dry run names others: $(cat dry.out)"
cmp dir/init init-before || fail "the dry run changed init"
"$DIALBOARD" -C dir --prune-silent=90 >none.out 2>&1 || fail "$(cat none.out)"
grep -q "No board has gone unanswered for 90 days." none.out || fail "$(cat none.out)"
"$DIALBOARD" -C dir --prune-silent=30 >prune.out 2>prune.err || fail "prune: $(cat prune.err)"
grep -q "^Deleted, not answering for 30 days:" prune.out || fail "$(cat prune.out)"
"$DIALBOARD" -C dir --export=csv >after.csv
! grep -q "^[0-9]*,Farm silent," after.csv || fail "the silent board is still there"
grep -q "^[0-9]*,Farm refuses," after.csv || fail "the refused board went too"
grep -q "^[0-9]*,No Address," after.csv || fail "a board never tried went"
ls dir/file*.deleted >/dev/null 2>&1 || fail "the deleted board's advertisement was not kept aside"
"$DIALBOARD" -C dir --check >check.out || fail "--check after the prune: $(cat check.out)"

# The next full probe drops the deleted board's address.
probe >last.out 2>&1 || fail "$(cat last.out)"
[ -z "$(result_of "$(addr_of silent)")" ] || fail "the deleted board's address is still kept"
echo PASS
