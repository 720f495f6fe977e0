#!/usr/bin/env bash
# An import killed while it writes its boards' advertisements: SIGTERM,
# SIGINT and SIGHUP wait until it is done; after a SIGKILL, --check calls
# the directory half imported and the next start takes the import back.
# Either way as many advertisements as boards are left, none of our
# temporary files, and --check finds no error.
source "$(dirname "$0")/lib.sh"

DIR="$E2E_WORK/dir"
NAMES=2000
mkdir "$DIR"
cp "$DIALBOARD_SOURCE_DIR"/sample/* "$DIR/"
# Boards of names of their own for each import: a name the directory has
# already is updated, not added.
names() {
  echo name
  for ((i = 0; i < NAMES; i++)); do printf '%s%05d\n' "$1" "$i"; done
}

boards() { perl -e 'read(STDIN, my $b, 2); print unpack("v", $b)' <"$DIR/init"; }
advertisements() { find "$DIR" -maxdepth 1 -regex '.*/file[0-9]+' | wc -l; }
temporaries() { find "$DIR" -maxdepth 1 -regex '.*/file[0-9]+\.[A-Za-z0-9]+' -o -name '.dialboard.import*'; }

# Every board its own advertisement and nothing past the last one.
check_sound() {
  local what=$1
  [ "$(advertisements)" = "$(boards)" ] ||
    fail "$what: $(advertisements) advertisements for $(boards) boards"
  [ -z "$(temporaries)" ] || fail "$what: left behind: $(temporaries)"
  "$DIALBOARD" -C "$DIR" --check >"$E2E_WORK/check.out" ||
    fail "$what: --check: $(cat "$E2E_WORK/check.out")"
}

# Starts an import, waits until it writes the advertisement past the
# boards there are (or has ended), then sends SIGNAL.
started() { test -e "$NEXT" || ! pid_running "$PID"; }
import_killed() {
  local signal=$1
  names "$signal" >"$E2E_WORK/names.csv"
  NEXT=$(printf '%s/file%04d' "$DIR" "$(boards)")
  "$DIALBOARD" -C "$DIR" --import="$E2E_WORK/names.csv" >/dev/null 2>&1 &
  PID=$!
  wait_until "the import's first advertisement" 60 -- started
  kill -"$signal" "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
}

for signal in TERM INT HUP; do
  before=$(boards)
  import_killed "$signal"
  [ "$(boards)" = $((before + NAMES)) ] || fail "SIG$signal: $(boards) boards, not $((before + NAMES))"
  check_sound "SIG$signal"
done

before=$(boards)
import_killed KILL
# A fast import may finish before the signal lands: then it is whole;
# otherwise init is as it was.
[ "$(boards)" = "$before" ] || [ "$(boards)" = $((before + NAMES)) ] ||
  fail "SIGKILL: init changed from $before to $(boards) boards"
if [ -e "$DIR/.dialboard.import" ]; then
  ! "$DIALBOARD" -C "$DIR" --check >"$E2E_WORK/check.out" || fail "--check passed a cut-short import"
  grep -q '^\.dialboard\.import: error: an import was cut short' "$E2E_WORK/check.out" ||
    fail "--check said: $(cat "$E2E_WORK/check.out")"
fi
# The next start, a session that ends when its input does, takes it back.
printf ' ' | "$DIALBOARD" "$DIR" >/dev/null 2>&1 || true
check_sound "SIGKILL"
# And the next board added is not shown someone else's advertisement: an
# import of the same file goes through (adding its boards, or, when the kill
# came after the import was done, finding them there).
"$DIALBOARD" -C "$DIR" --import="$E2E_WORK/names.csv" >/dev/null 2>"$E2E_WORK/import.err" ||
  fail "the import after recovery: $(cat "$E2E_WORK/import.err")"
check_sound "the import after recovery"
echo PASS
