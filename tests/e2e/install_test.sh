#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: the program, its manual page and
# the sample are where a user looks for them, and the installed program,
# run on a copy of the installed sample as the README says, shows the list.
source "$(dirname "$0")/lib.sh"

prefix="$E2E_WORK/prefix"
cmake --install "$DIALBOARD_BUILD_DIR" --prefix "$prefix" >"$E2E_WORK/install.log" 2>&1 ||
  fail "install failed: $(cat "$E2E_WORK/install.log")"

[ -x "$prefix/bin/dialboard" ] || fail "no bin/dialboard"
cmp -s "$prefix/share/man/man1/dialboard.1" "$DIALBOARD_BUILD_DIR/dialboard.1" ||
  fail "share/man/man1/dialboard.1 is not the manual page"
# The manual names the sample where the configured prefix puts it.
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$DIALBOARD_BUILD_DIR/CMakeCache.txt")
grep -qF "$configured/share/dialboard/sample" "$prefix/share/man/man1/dialboard.1" ||
  fail "the manual does not name $configured/share/dialboard/sample"
grep -q "@DIALBOARD" "$prefix/share/man/man1/dialboard.1" && fail "the manual has a placeholder left"
diff -r "$prefix/share/dialboard/sample" "$DIALBOARD_SOURCE_DIR/sample" >/dev/null ||
  fail "share/dialboard/sample differs from sample/"

start_shell
type_line "cp -r '$prefix/share/dialboard/sample' bbsdir && '$prefix/bin/dialboard' -C bbsdir; echo \$? $(into status)"
past_introduction
wait_arrow 2 9  # on the first slot
keys Escape
status=$(read_whole "$E2E_WORK/status")
[ "$status" = 0 ] || fail "exit status $status"
echo ok
