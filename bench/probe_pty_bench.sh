#!/usr/bin/env bash
# How long the program's question to a caller's terminal takes when a real
# terminal answers: tmux (UTF-8, 80 x 25) runs a small relay that gives the
# program a socket pair, as a door gets, and passes bytes both ways between
# it and the pane's pty. The relay notes when the question went out to the
# terminal and when the program erased it, and prints the time between.
# Prints a figure; asserts nothing.
#
#   bench/probe_pty_bench.sh DIALBOARD SAMPLE_DIR [RUNS]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 DIALBOARD SAMPLE_DIR [RUNS]" >&2; exit 2; }
program=$(realpath "$1")
sample=$(realpath "$2")
runs=${3:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/dialboard-probe-bench.XXXXXX")
sock="dialboard-probe-bench-$$"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$sample" "$work/dir"

cat >"$work/relay.py" <<'RELAY'
import os, select, socket, subprocess, sys, time, tty
program, folder, result = sys.argv[1:4]
ours, theirs = socket.socketpair()
child = subprocess.Popen([program, "-C", folder], stdin=theirs, stdout=theirs,
                         pass_fds=(), close_fds=True)
theirs.close()
tty.setraw(0)
asked = erased = None
seen = b""
while child.poll() is None:
    ready, _, _ = select.select([0, ours], [], [], 5)
    if not ready:
        break
    if ours in ready:
        data = ours.recv(65536)
        if not data:
            break
        os.write(1, data)
        seen += data
        if asked is None and b"\x1b[6n" in seen:
            asked = time.monotonic()
        if asked is not None and erased is None and b"[2K" in seen:
            erased = time.monotonic()
            tmp = result + ".tmp"
            with open(tmp, "w") as f:
                f.write("%.2f\n" % ((erased - asked) * 1000))
            os.rename(tmp, result)
            child.terminate()
    if 0 in ready:
        data = os.read(0, 4096)
        if not data:
            break
        ours.sendall(data)
child.wait()
RELAY

# Waits up to 10 s for FILE, looking again every 50 ms.
wait_file() {
  local i
  for ((i = 0; i < 200; i++)); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

times=()
for ((run = 1; run <= runs; run++)); do
  tm kill-server 2>/dev/null || true
  rm -f "$work/result"
  tm new-session -d -s bench -x 80 -y 25 -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 \
    "python3 '$work/relay.py' '$program' '$work/dir' '$work/result'"
  wait_file "$work/result" || { echo "run $run: no answer seen" >&2; continue; }
  times+=("$(cat "$work/result")")
done
printf 'probe on a pty (tmux answering, %d runs): %s ms\n' "${#times[@]}" "${times[*]}"
