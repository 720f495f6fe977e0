#!/usr/bin/env bash
# `cmake --install` into a prefix chosen at install time, not when the
# build was configured: the program, its manual page, the sample and the
# examples are where a user looks for them, and the installed program finds
# its own sample from its folder, also once the tree is moved. A first run
# in an empty folder says how to make a directory, with no red screen;
# --new makes one that shows the list.
source "$(dirname "$0")/lib.sh"

prefix="$E2E_WORK/prefix"
cmake --install "$DIALBOARD_BUILD_DIR" --prefix "$prefix" >"$E2E_WORK/install.log" 2>&1 ||
  fail "install failed: $(cat "$E2E_WORK/install.log")"

[ -x "$prefix/bin/dialboard" ] || fail "no bin/dialboard"
cmp -s "$prefix/share/man/man1/dialboard.1" "$DIALBOARD_BUILD_DIR/dialboard.1" ||
  fail "share/man/man1/dialboard.1 is not the manual page"
grep -q "@[A-Z_]*@" "$prefix/share/man/man1/dialboard.1" && fail "the manual has a placeholder left"
diff -r "$prefix/share/dialboard/sample" "$DIALBOARD_SOURCE_DIR/sample" >/dev/null ||
  fail "share/dialboard/sample differs from sample/"
diff -r "$prefix/share/doc/dialboard/examples" "$DIALBOARD_SOURCE_DIR/contrib" >/dev/null ||
  fail "share/doc/dialboard/examples differs from contrib/"

# Moved after the install, it still finds its own sample.
mv "$prefix" "$E2E_WORK/moved"
prefix="$E2E_WORK/moved"
mkdir "$E2E_WORK/empty"
status=0
(cd "$E2E_WORK/empty" && "$prefix/bin/dialboard" </dev/null >"$E2E_WORK/first.out" 2>"$E2E_WORK/first.err") ||
  status=$?
[ "$status" = 1 ] || fail "a first run in an empty folder ended with status $status"
grep -q -- "--new=DIR" "$E2E_WORK/first.err" || fail "the first run names no --new: $(cat "$E2E_WORK/first.err")"
grep -qF "$prefix/share/dialboard/sample" "$E2E_WORK/first.err" ||
  fail "the first run names another sample: $(cat "$E2E_WORK/first.err")"
grep -q "FILE READ ERROR" "$E2E_WORK/first.out" "$E2E_WORK/first.err" && fail "a first run shows the damaged-copy screen"
[ -z "$(ls -A "$E2E_WORK/empty")" ] || fail "a first run left files behind"

start_shell
type_line "'$prefix/bin/dialboard' --new=bbsdir && '$prefix/bin/dialboard' -C bbsdir; echo \$? $(into status)"
past_introduction 0
keys Escape
status=$(read_whole "$E2E_WORK/status")
[ "$status" = 0 ] || fail "exit status $status"
echo ok
