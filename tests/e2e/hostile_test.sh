#!/usr/bin/env bash
# Board names, an advertisement and a page file holding terminal control
# sequences (title change, cursor-key and keypad modes, alternate screen,
# clear scrollback, mouse reports, scroll region, charset shifts, a status
# request...) change nothing in the real terminal: its state and its
# scrollback after a visit are those after the same visit with harmless
# text, the advertisement looks the same, and the list differs only in the
# names' own cells.
source "$(dirname "$0")/lib.sh"

# One record of init with masks all zero: NAME, at most 34 bytes.
record() {
  printf '%s' "$1"
  head -c $((47 - $(printf '%s' "$1" | wc -c))) /dev/zero
}

# Makes folder $1 with three boards named $2 $3 $4, the advertisement of
# the first in $5, and select.0 with the extra layout text $6.
make_directory() {
  local dir=$E2E_WORK/$1
  mkdir "$dir"
  cp "$DIALBOARD_SOURCE_DIR/sample/intro" "$DIALBOARD_SOURCE_DIR/sample/select.1" "$dir/"
  { printf '\003\000'; record "$2"; record "$3"; record "$4"; } >"$dir/init"
  printf '%s' "$5" >"$dir/file0000"
  { printf '1\n1\n%s\n' "$6"; cat "$DIALBOARD_SOURCE_DIR/sample/select.0"; } >"$dir/select.0"
}

make_directory harmless "Harmless Board One" "Harmless Board Two" "Harmless Board Three" \
  $'\e[1;33mAn advertisement\e[0m\nCall 555-0199 at 2400 baud\n' "Pick what you like"
make_directory hostile \
  $'\e]0;pwned\a\e[?1h\e[?1049h\e[3J' \
  $'\e[?25l\e[?1000h\e[?1006h\e=\ec' \
  $'\e[4h\e[5;10r\e[?6h\e[?7l\x0e\x9b2J' \
  $'\e]0;pwned\a\e[?1h\e[?1049h\e[3J\e[1;33mAn adver\e[?25l\e[?1000htisement\e[0m\eP+q544e\e\\\n\e]52;c;cHduZWQ=\aCall 555-0199\e[?2004h\e[4h\e[5;10r\e[?7l\e= at 2400\e(0\ec\e[?6h baud\e[>4;1m\e[6n\n' \
  $'\e]2;pwned\e\\\e[?1049h\e[3J\e[?1h\x0eP\x0fick'

for variant in harmless hostile; do
  out=$E2E_WORK/$variant
  start_shell
  # Some scrollback, which a leaked clear-scrollback would take away.
  type_line 'seq 1 80; echo SCROLL""BACK'
  wait_for SCROLLBACK
  start_program "$out"
  past_introduction 3
  screen_colours >"$out.list"
  keys Enter
  wait_for "Press any key to return to menu."
  wait_for "Call 555-0199 at 2400 baud"
  screen_colours >"$out.advertisement"
  terminal_state >"$out.state-advertisement"
  keys Space
  wait_for "Total number of BBS's:  3"
  keys s
  wait_for "Selection Menu"
  terminal_state >"$out.state-menu"
  keys Enter
  wait_for "Total number of BBS's:  3"
  keys Escape
  wait_for "Thank you for using Dialboard v1.0"
  check_program_end 0
  terminal_state >"$out.state-end"
  scrollback >"$out.scrollback"
done

h=$E2E_WORK/harmless
x=$E2E_WORK/hostile
grep -q pwned "$x.state-end" && fail "the title changed: $(cat "$x.state-end")"
for what in state-advertisement state-menu state-end advertisement; do
  cmp -s "$h.$what" "$x.$what" || fail "$what differs: $(diff "$h.$what" "$x.$what" | head -5)"
done
# Line for line the same but where the names stand (tmux keeps each
# cleared screen in the scrollback, so they are there too).
for what in list scrollback; do
  [ "$(wc -l <"$h.$what")" = "$(wc -l <"$x.$what")" ] || fail "$what: another number of lines"
  awk 'NR == FNR { h[FNR] = $0; next }
       h[FNR] != $0 && h[FNR] !~ /Harmless Board/ { print FNR ": " h[FNR] " | " $0; bad = 1 }
       END { exit bad }' "$h.$what" "$x.$what" || fail "$what differs outside the names"
done
grep -q "^1$" "$x.scrollback" || fail "the scrollback is gone"
echo "ok $(cat "$x.state-end")"
