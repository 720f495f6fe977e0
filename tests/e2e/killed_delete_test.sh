#!/usr/bin/env bash
# A copy killed (SIGKILL, which nothing can hold off) at many points of a
# delete in a folder of 3000 boards: before the delete is recorded, once it
# is, and part-way through the advertisements' renames. Started again, it
# completes the delete, and every board shows its own advertisement. A
# SIGTERM or SIGHUP in the middle waits for the delete to end. The program
# runs as a door over a pipe: the keys are the pipe's bytes.
source "$(dirname "$0")/lib.sh"

DIR="$E2E_WORK/dir"
BOARDS=3000
KILLS=15

mkdir "$DIR"
cp "$DIALBOARD_SOURCE_DIR/sample/intro" "$DIR/"
perl -e 'print pack("v", $ARGV[0]); print pack("a47", sprintf("Board %05d", $_)) for 0 .. $ARGV[0] - 1' \
  $BOARDS >"$DIR/init"
(cd "$DIR" && perl -e 'for (0 .. $ARGV[0] - 1) {
  open(my $f, ">", sprintf("file%04d", $_)) or die; printf $f "Board %05d\n", $_ }' $BOARDS)

init_names() { tail -c +3 "$DIR/init" | tr -s '\0' '\n'; }

# Every board's advertisement is its own, none is left past the end, and
# no delete is left unfinished. One perl reads them all: 3000 cats are slow.
check_advertisements() {
  local wrong
  wrong=$(cd "$DIR" && perl -e '
    open(my $i, "<", "init") or die; binmode $i; local $/; my $b = <$i>;
    my $n = unpack("v", $b);
    for my $r (0 .. $n - 1) {
      (my $name = substr($b, 2 + 47 * $r, 35)) =~ s/\0.*//s;
      open(my $h, "<", sprintf("file%04d", $r)) or do { print "record $r has none\n"; next };
      (my $ad = <$h>) =~ s/\n$//;
      print "record $r ($name) shows $ad\n" if $ad ne $name;
    }
    print "an advertisement past the last board\n" if -e sprintf("file%04d", $n);')
  [ -z "$wrong" ] || fail "$(head -3 <<<"$wrong")"
  [ ! -e "$DIR/.dialboard.delete" ] || fail "the delete record was left behind"
}

# Waits until the advertisement of record T (of NAMES) has moved down one
# number, or the program has ended.
moved() {
  local t=$1 want=$2 line
  while pid_running "$PID"; do
    read -r line <"$DIR/$(printf 'file%04d' $((t - 1)))" 2>/dev/null && [ "$line" = "$want" ] && return 0
  done
}

# True once the delete is recorded, or the program has ended.
recorded_or_gone() { [ -e "$DIR/.dialboard.delete" ] || [ ! -d "/proc/$PID" ]; }

for ((k = 0; k < KILLS; k++)); do
  mapfile -t names < <(init_names)
  n=${#names[@]}
  # Space past the introduction, D on the first board, Y to confirm.
  printf ' dy' | "$DIALBOARD" "$DIR" >/dev/null 2>&1 &
  PID=$!
  case $((k % 3)) in
    0) ;;  # at once: most often before anything is written
    1) wait_until "the delete record" -- recorded_or_gone ;;
    2) t=$((1 + (k * 397) % (n - 1)))  # part-way through the renames
       moved "$t" "${names[$t]}" ;;
  esac
  kill -KILL "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true

  # Before any node completes it, the web page shows each board its own.
  if ((k % 3 == 2)); then
    (cd "$DIR" && "$DIALBOARD" --export=html) >"$E2E_WORK/page.html" || fail "no web page"
    wrong=$(perl -0ne 'while (/<h2>([^<]*)<\/h2>\n<pre class="advertisement">\s*([^<\n]*)/g) {
      print "$1 shows $2\n" if $1 ne $2 }' "$E2E_WORK/page.html")
    [ -z "$wrong" ] || fail "the web page during a pending delete: $(head -3 <<<"$wrong")"
  fi

  # The next start, which ends when its input does.
  printf ' ' | "$DIALBOARD" "$DIR" >/dev/null 2>&1
  after=$(init_names | wc -l)
  [ "$after" = "$n" ] || [ "$after" = $((n - 1)) ] || fail "init went from $n to $after boards"
  check_advertisements
done
# Termination signals are held until the delete is done: no restart needed.
for sig in TERM HUP; do
  mapfile -t names < <(init_names)
  n=${#names[@]}
  printf ' dy' | "$DIALBOARD" "$DIR" >/dev/null 2>&1 &
  PID=$!
  moved 1 "${names[1]}"
  kill -"$sig" "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
  [ "$(init_names | wc -l)" = $((n - 1)) ] || fail "SIG$sig: the delete did not happen"
  check_advertisements
done
echo PASS
