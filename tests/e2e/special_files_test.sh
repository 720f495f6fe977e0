#!/usr/bin/env bash
# A FIFO, a link to /dev/zero or a folder in place of init, intro, a page
# file or an advertisement is a missing file: run as a door over a socket
# pair, the program shows what it shows for a missing file, waits without
# spinning, and ends within a second of the caller's hang-up; without init
# it ends after the introduction with its start-up message and status 1.
source "$(dirname "$0")/lib.sh"
DRIVER=$DIALBOARD_BUILD_DIR/door_driver

# Folder $1: the sample with file(s) $2 (a glob) replaced by kind $3.
make_folder() {
  local dir=$E2E_WORK/$1 name
  cp -r "$DIALBOARD_SOURCE_DIR/sample" "$dir"
  for name in "$dir"/$2; do
    rm -f "$name"
    case $3 in
      fifo) mkfifo "$name" ;;
      zero) ln -s /dev/zero "$name" ;;
      folder) mkdir "$name" ;;
    esac
  done
}

missing="expect:FILE READ ERROR!"
to_list=("expect:Press any key to continue." "send: " "expect:Total number of BBS's:  60")
for kind in fifo zero folder; do
  for file in init intro select.0 advertisement; do
    case $file in
      init) glob=init steps=("expect:Press any key to continue." "send: " ends:1000 status:1) ;;
      intro) glob=intro steps=("$missing" "expect:Press any key to continue." idle:300) ;;
      select.0) glob=select.0 steps=("${to_list[@]}" send:s "$missing"
        "expect:Press any key to return to main menu." idle:300) ;;
      advertisement) glob='file[0-9]*' steps=("${to_list[@]}" $'send:\r' "$missing"
        "expect:Press any key to return to menu." idle:300) ;;
    esac
    make_folder "$kind-$file" "$glob" "$kind"
    [ "$file" = init ] || steps+=(close ends:1000 status:0)
    "$DRIVER" socket "$E2E_WORK/$kind-$file" "$DIALBOARD" "${steps[@]}" 2>"$E2E_WORK/stderr" ||
      fail "$file as a $kind: $(cat "$E2E_WORK/stderr")"
    if [ "$file" = init ]; then
      grep -q 'Error opening file "init"' "$E2E_WORK/stderr" ||
        fail "init as a $kind: no start-up message: $(cat "$E2E_WORK/stderr")"
    fi
    echo "ok $file as a $kind"
  done
done

# The delete record as a FIFO, a link to /dev/zero or a sparse file of
# 3 GiB: refused at once with a message naming it, status 1, kept as it is.
for kind in fifo zero huge; do
  dir=$E2E_WORK/record-$kind
  cp -r "$DIALBOARD_SOURCE_DIR/sample" "$dir"
  case $kind in
    fifo) mkfifo "$dir/.dialboard.delete" ;;
    zero) ln -s /dev/zero "$dir/.dialboard.delete" ;;
    huge) truncate -s 3G "$dir/.dialboard.delete" ;;
  esac
  "$DRIVER" socket "$dir" "$DIALBOARD" "expect:Press any key to continue." "send: " ends:5000 \
    status:1 2>"$E2E_WORK/stderr" || fail "the delete record as a $kind: $(cat "$E2E_WORK/stderr")"
  grep -q '\.dialboard\.delete cannot be used' "$E2E_WORK/stderr" ||
    fail "the delete record as a $kind: $(cat "$E2E_WORK/stderr")"
  [ -e "$dir/.dialboard.delete" ] || [ -L "$dir/.dialboard.delete" ] || fail "the $kind was removed"
  echo "ok the delete record as a $kind"
done

# dialboard.conf as a FIFO or a link to /dev/zero: one line, status 2.
for kind in fifo zero; do
  dir=$E2E_WORK/conf-$kind
  cp -r "$DIALBOARD_SOURCE_DIR/sample" "$dir"
  case $kind in
    fifo) rm -f "$dir/dialboard.conf" && mkfifo "$dir/dialboard.conf" ;;
    zero) ln -sf /dev/zero "$dir/dialboard.conf" ;;
  esac
  status=0
  (cd "$dir" && timeout 5 "$DIALBOARD" </dev/null >/dev/null 2>"$E2E_WORK/stderr") || status=$?
  [ "$status" = 2 ] || fail "dialboard.conf as a $kind: status $status"
  grep -q 'dialboard.conf: not a regular file' "$E2E_WORK/stderr" ||
    fail "dialboard.conf as a $kind: $(cat "$E2E_WORK/stderr")"
  echo "ok dialboard.conf as a $kind"
done

# The lock file as a FIFO: no lock, yet the list comes up and the start is
# not held.
dir=$E2E_WORK/lock-fifo
cp -r "$DIALBOARD_SOURCE_DIR/sample" "$dir"
mkfifo "$dir/.dialboard.lock"
"$DRIVER" socket "$dir" "$DIALBOARD" arg:--read-only "${to_list[@]}" close ends:5000 status:0 ||
  fail "the lock file as a FIFO"
echo "ok the lock file as a FIFO"
