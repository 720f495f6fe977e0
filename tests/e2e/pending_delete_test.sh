#!/usr/bin/env bash
# A delete killed before its advertisement renames, left for the next node
# that may change the directory: meanwhile a callers' node, the web page
# and the JSON export show every board its own advertisement, and --check
# says a delete is unfinished. The next editor start completes it.
source "$(dirname "$0")/lib.sh"
DRIVER=$DIALBOARD_BUILD_DIR/door_driver

DIR=$E2E_WORK/dir
mkdir "$DIR"
cp "$DIALBOARD_SOURCE_DIR"/sample/{intro,select.0,select.1} "$DIR/"
# Birch, board 1 of 4, deleted from init; no file renamed yet.
perl -e 'print pack("v", 3); print pack("a47", $_) for qw(Alder Cedar Dogwood)' >"$DIR/init"
for name in Alder Birch Cedar Dogwood; do echo "Advert of $name"; done |
  (cd "$DIR" && n=0 && while read -r line; do
    echo "$line" >"$(printf 'file%04d' $n)"
    n=$((n + 1))
  done)
printf 'dialboard delete\n1\n4\nfile0001.deleted\n1111\nend\n' >"$DIR/.dialboard.delete"

# A caller reads board 1, Cedar.
"$DRIVER" pipes "$DIR" "$DIALBOARD" arg:--read-only "expect:Press any key to continue." "send: " \
  "expect:Total number of BBS's:  3" $'send:\e[B\r' "expect:Advert of Cedar" \
  "expect:Press any key to return to menu." close ends:2000 ||
  fail "the callers' node did not show Cedar its own advertisement"

cd "$DIR"
"$DIALBOARD" --export=html >"$E2E_WORK/page.html" || fail "the web page was refused"
perl -0ne 'my @b = /<h2>(\w+)<\/h2>.*?<pre class="advertisement">\s*Advert of (\w+)/sg;
  exit(@b == 6 && $b[0] eq $b[1] && $b[2] eq $b[3] && $b[4] eq $b[5] ? 0 : 1)' \
  "$E2E_WORK/page.html" || fail "the web page shows a board another's advertisement"
"$DIALBOARD" --export=json | grep -q '"advertisement": *"file0002"' ||
  fail "the export does not name Cedar's advertisement where it is"
status=0
"$DIALBOARD" --check >"$E2E_WORK/check" 2>&1 || status=$?
[ "$status" = 1 ] || fail "--check: status $status"
grep -q 'a delete a killed copy left is not finished' "$E2E_WORK/check" ||
  fail "--check does not report the pending delete: $(cat "$E2E_WORK/check")"
[ "$(cat .dialboard.delete)" != "" ] || fail "a reader changed the record"
echo "ok a pending delete read as it will be"

# An editor's start completes it.
"$DRIVER" pipes "$DIR" "$DIALBOARD" "expect:Press any key to continue." "send: " \
  "expect:Total number of BBS's:  3" close ends:2000 || fail "the editor's start"
[ ! -e .dialboard.delete ] || fail "the delete was not completed"
[ "$(cat file0001)" = "Advert of Cedar" ] && [ "$(cat file0002)" = "Advert of Dogwood" ] &&
  [ "$(cat file0001.deleted)" = "Advert of Birch" ] && [ ! -e file0003 ] ||
  fail "the renames are not as the delete records"
echo "ok completed at the next editor start"

# A damaged record is kept and refused by every way in, naming it.
printf 'dialboard delete\n1\n4\nfile0001.deleted\n1111\n' >.dialboard.delete
for tool in --check --export=html --export=json; do
  status=0
  "$DIALBOARD" "$tool" >"$E2E_WORK/out" 2>&1 || status=$?
  [ "$status" = 1 ] || fail "$tool with a damaged record: status $status"
  grep -q '\.dialboard\.delete cannot be used: it has no "end" line' "$E2E_WORK/out" ||
    fail "$tool: $(cat "$E2E_WORK/out")"
done
"$DRIVER" pipes "$DIR" "$DIALBOARD" "expect:Press any key to continue." "send: " ends:2000 \
  status:1 2>"$E2E_WORK/stderr" || fail "an editor's start with a damaged record"
grep -q '\.dialboard\.delete cannot be used' "$E2E_WORK/stderr" || fail "$(cat "$E2E_WORK/stderr")"
[ "$(tail -1 .dialboard.delete)" = 1111 ] || fail "the damaged record was not kept"
echo "ok a damaged record refused"
