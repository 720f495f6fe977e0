#!/usr/bin/env bash
# The command line as a user meets it in a shell: --help, --version and bad
# usage answer at once with the right status and leave the terminal as it
# was; a directory given with -C or as the operand is where the program
# runs; --read-only keeps the editor shut (A, E and D do nothing); --charset picks the bytes sent;
# --errors moves standard error to a file.
source "$(dirname "$0")/lib.sh"

cp -r "$DIALBOARD_SOURCE_DIR/sample" "$E2E_WORK/dir"
# A directory that lost init and intro (a folder with none of the files is
# a first run, which install_test.sh sees to).
mkdir "$E2E_WORK/empty"
cp "$DIALBOARD_SOURCE_DIR/sample/select.0" "$E2E_WORK/empty"
start_shell

# status NAME: the exit status a command line saved in NAME.status.
status() { read_whole "$E2E_WORK/$1.status"; }
# run_line NAME ARGS...: a command line running the program with ARGS, its
# output in NAME.out and NAME.err, its status in NAME.status.
run_line() {
  local name=$1
  shift
  printf "'%s' %s >%s.out 2>%s.err; echo \$? %s" "$DIALBOARD" "$*" "$name" "$name" "$(into "$name.status")"
}
# screen_line NAME ARGS...: the same with the output on the screen.
screen_line() {
  local name=$1
  shift
  printf "'%s' %s 2>%s.err; echo \$? %s" "$DIALBOARD" "$*" "$name" "$(into "$name.status")"
}

# ---- answers that end at once --------------------------------------------
line="stty -g $(into stty.before)"
line+="; $(run_line help --help); $(run_line short-help -h)"
line+="; $(run_line version --version)"
line+="; $(run_line bogus --bogus); $(run_line bad-charset --charset=latin1)"
line+="; $(run_line missing nowhere); $(run_line missing-c -C nowhere)"
line+="; $(run_line errors-moved --errors=moved.log -C nowhere)"
line+="; $(run_line errors-nowhere --errors=nowhere/errors.log)"
line+="; stty -g $(into stty.after); echo ANSWERS\"\"DONE"
type_line "$line"
wait_for ANSWERSDONE

cmp -s "$E2E_WORK/stty.before" "$E2E_WORK/stty.after" || fail "terminal settings changed"
for name in help short-help version; do
  [ "$(status $name)" = 0 ] || fail "$name: exit status $(status $name)"
  [ -s "$E2E_WORK/$name.err" ] && fail "$name wrote to standard error"
  grep -q $'\e' "$E2E_WORK/$name.out" && fail "$name sent escape sequences"
done
head -1 "$E2E_WORK/help.out" | grep -qF "Usage: dialboard [OPTION]... [DIRECTORY]" || fail "help: $(head -1 "$E2E_WORK/help.out")"
cmp -s "$E2E_WORK/help.out" "$E2E_WORK/short-help.out" || fail "-h and --help differ"
# Help that cannot be written (a full disk) is no success.
if "$DIALBOARD" --help >/dev/full 2>/dev/null; then fail "--help into /dev/full reported success"; fi
grep -qx "dialboard [0-9.]*" "$E2E_WORK/version.out" || fail "version: $(cat "$E2E_WORK/version.out")"

for name in bogus bad-charset missing missing-c errors-moved errors-nowhere; do
  [ "$(status $name)" = 2 ] || fail "$name: exit status $(status $name)"
  [ -s "$E2E_WORK/$name.out" ] && fail "$name wrote to standard output"
done
[ "$(cat "$E2E_WORK/bogus.err")" = "dialboard: unknown option '--bogus'
Try 'dialboard --help'." ] || fail "bogus: $(cat "$E2E_WORK/bogus.err")"
[ "$(wc -l <"$E2E_WORK/bad-charset.err")" = 2 ] || fail "bad charset: $(cat "$E2E_WORK/bad-charset.err")"
# --errors takes standard error off what the program was given (under
# inetd, the caller's socket); a file it cannot open is said where it was.
[ -s "$E2E_WORK/errors-moved.err" ] && fail "--errors left a message on standard error"
grep -qF "cannot run in 'nowhere'" "$E2E_WORK/moved.log" || fail "moved.log: $(cat "$E2E_WORK/moved.log")"
grep -qF "nowhere/errors.log" "$E2E_WORK/errors-nowhere.err" ||
  fail "errors-nowhere: $(cat "$E2E_WORK/errors-nowhere.err")"
for name in missing missing-c; do
  [ "$(cat "$E2E_WORK/$name.err")" = "dialboard: cannot run in 'nowhere': No such file or directory" ] ||
    fail "$name: $(cat "$E2E_WORK/$name.err")"
done
# Nothing was drawn over the shell.
screen_text | grep -q '^\$ stty -g' || fail "the screen was cleared"

# ---- -C DIR and --read-only --------------------------------------------------
type_line "clear; $(screen_line readonly --read-only -C dir)"
past_introduction
wait_for "Version for callers - Read Only."
list=$(screen_text)
for key in a e d; do
  keys "$key" Down
  wait_arrow 2 10
  keys Up
  wait_until "the list as it was after $key" -- screen_is "$list"
done
keys Escape
[ "$(status readonly)" = 0 ] || fail "read-only: exit status $(status readonly)"
cmp -s "$E2E_WORK/dir/init" "$DIALBOARD_SOURCE_DIR/sample/init" || fail "init changed"
[ "$(ls "$E2E_WORK/dir" | wc -l)" = "$(ls "$DIALBOARD_SOURCE_DIR/sample" | wc -l)" ] || fail "files were added"

# ---- the operand, on a directory without init and intro: status 1 ------------
type_line "clear; stty -g $(into stty.before); $(screen_line empty empty); stty -g $(into stty.after)"
wait_for "FILE READ ERROR!"
keys Space
[ "$(status empty)" = 1 ] || fail "without init: exit status $(status empty)"
grep -qF 'Error opening file "init"' "$E2E_WORK/empty.err" || fail "without init: $(cat "$E2E_WORK/empty.err")"
wait_file "$E2E_WORK/stty.after"
cmp -s "$E2E_WORK/stty.before" "$E2E_WORK/stty.after" || fail "terminal settings changed after status 1"

# ---- --charset: the bytes sent for the intro's box drawing (CP437 205) -------
# Standard output goes to a file; keys still come from the terminal, so each
# one waits until the program has drawn (raw mode flushes earlier input).
output_has() { grep -qaF -- "$2" "$1" 2>/dev/null; }
wait_output() { wait_until "'$2' in $1" -- output_has "$1" "$2"; }
for charset in utf8 cp437 auto; do
  type_line "clear; $(run_line "cs-$charset" "--charset=$charset" dir)"
  wait_output "$E2E_WORK/cs-$charset.out" "Press any key to continue."
  keys Space
  wait_output "$E2E_WORK/cs-$charset.out" "Total number of BBS's:"
  keys Escape
  [ "$(status "cs-$charset")" = 0 ] || fail "--charset=$charset: exit status $(status "cs-$charset")"
done
grep -qaF '═' "$E2E_WORK/cs-utf8.out" || fail "--charset=utf8 sent no UTF-8 box drawing"
for charset in cp437 auto; do  # auto: standard output is not a terminal
  LC_ALL=C grep -qa $'\xcd' "$E2E_WORK/cs-$charset.out" || fail "--charset=$charset sent no CP437 byte 205"
  grep -qaF '═' "$E2E_WORK/cs-$charset.out" && fail "--charset=$charset sent UTF-8"
done
echo ok
