#!/usr/bin/env bash
# The manual page formats without a single warning from man and groff, and
# names every option that --help names.
source "$(dirname "$0")/lib.sh"

page="$DIALBOARD_BUILD_DIR/dialboard.1"  # made from doc/dialboard.1.in
command -v man >/dev/null || fail "man is not installed (scripts/deps installs man-db)"

MANWIDTH=80 man --warnings -l "$page" >"$E2E_WORK/out" 2>"$E2E_WORK/err" || fail "man failed"
[ -s "$E2E_WORK/err" ] && fail "man warns: $(cat "$E2E_WORK/err")"
[ -s "$E2E_WORK/out" ] || fail "man wrote nothing"

# Overstrikes and escapes removed, in case man keeps them for a pipe.
MANWIDTH=80 man -l "$page" 2>/dev/null | sed -e $'s/.\b//g' -e $'s/\e\[[0-9;]*m//g' >"$E2E_WORK/text"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS" "DOOR USE" EXAMPLE; do
  grep -q "^$section\$" "$E2E_WORK/text" || fail "no section $section"
done
"$DIALBOARD" --help | grep -o -- '--[a-z-]*' | sort -u | while read -r option; do
  grep -q -- "$option" "$E2E_WORK/text" || fail "the manual does not name $option"
done
echo ok
