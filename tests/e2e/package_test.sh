#!/usr/bin/env bash
# The Debian package, made by scripts/package from this build (lintian,
# which it runs, finds no error): it lists the program, the manual, the
# sample and the examples, and unpacked anywhere with dpkg-deb -x its
# program makes a directory with --new that --check passes, and refuses a
# second --new there. Skipped only where there is no dpkg-deb.
source "$(dirname "$0")/lib.sh"

if ! command -v dpkg-deb >/dev/null; then
  echo "skipped: no dpkg-deb"
  exit 77
fi
"$DIALBOARD_SOURCE_DIR/scripts/package" --from "$DIALBOARD_BUILD_DIR" --out "$E2E_WORK" \
  >"$E2E_WORK/package.log" 2>&1 || fail "scripts/package failed: $(tail -20 "$E2E_WORK/package.log")"
debs=("$E2E_WORK"/dialboard_*_*.deb)
if [ ${#debs[@]} != 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "no dialboard_VERSION_ARCH.deb: $(ls "$E2E_WORK")"
fi
deb=${debs[0]}

dpkg-deb -c "$deb" | awk '{print $NF}' >"$E2E_WORK/listing"
for path in usr/bin/dialboard usr/share/man/man1/dialboard.1.gz usr/share/dialboard/sample/init \
  usr/share/dialboard/sample/select.0 usr/share/doc/dialboard/examples/dialboard.socket \
  usr/share/doc/dialboard/copyright usr/share/doc/dialboard/changelog.Debian.gz; do
  grep -qx "\./$path" "$E2E_WORK/listing" || fail "the package lacks /$path"
done

dpkg-deb -x "$deb" "$E2E_WORK/unpacked"
program="$E2E_WORK/unpacked/usr/bin/dialboard"
(cd "$E2E_WORK" && "$program" --new=bbs >"$E2E_WORK/new.out" 2>&1) || fail "--new failed: $(cat "$E2E_WORK/new.out")"
"$program" -C "$E2E_WORK/bbs" --check >"$E2E_WORK/check.out" 2>&1 ||
  fail "--check on the new directory: $(cat "$E2E_WORK/check.out")"
cmp -s "$E2E_WORK/bbs/select.0" "$E2E_WORK/unpacked/usr/share/dialboard/sample/select.0" ||
  fail "the new directory's select.0 is not the unpacked sample's"
# Its own intro, and next to nothing for --check to say.
grep -q "our BBS" "$E2E_WORK/bbs/intro" || fail "the new directory's intro names no BBS"
[ "$(wc -l <"$E2E_WORK/check.out")" -le 3 ] || fail "--check on the new directory: $(cat "$E2E_WORK/check.out")"

cp -p "$E2E_WORK/bbs/init" "$E2E_WORK/init.before"
status=0
"$program" --new="$E2E_WORK/bbs" >"$E2E_WORK/again.out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "a second --new ended with status $status"
grep -q "already holds" "$E2E_WORK/again.out" || fail "a second --new says: $(cat "$E2E_WORK/again.out")"
cmp -s "$E2E_WORK/bbs/init" "$E2E_WORK/init.before" || fail "a second --new changed init"
echo ok
