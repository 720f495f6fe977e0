# Shared by the end-to-end tests. Each test gets a private tmux server (its
# own socket, no user config) with one 80 x 25 window, a scratch folder,
# and cleanup in a trap. Waits poll with a timeout; nothing sleeps blindly.
#
# Environment (set by CTest): DIALBOARD (the binary), DIALBOARD_SOURCE_DIR,
# DIALBOARD_BUILD_DIR.
set -euo pipefail
# Names hold é and ü: let bash and the tools count characters, not bytes.
export LC_ALL=C.UTF-8

: "${DIALBOARD:?set DIALBOARD to the binary under test}"
: "${DIALBOARD_SOURCE_DIR:?}"
: "${DIALBOARD_BUILD_DIR:?}"

E2E_SERVERS=0
E2E_SOCKET="dialboard-e2e-$$-0"
E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/dialboard-e2e.XXXXXX")

tm() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

# Moves on to a new server: a killed one takes a moment to go, and a new
# session on its socket could meet it still dying.
fresh_server() {
  tm kill-server 2>/dev/null || true
  E2E_SERVERS=$((E2E_SERVERS + 1))
  E2E_SOCKET="dialboard-e2e-$$-$E2E_SERVERS"
}

e2e_cleanup() {
  local status=$?
  if [ $status -ne 0 ] && tm has-session 2>/dev/null; then
    echo "--- screen at failure ---" >&2
    tm capture-pane -p -t e2e >&2 || true
  fi
  tm kill-server 2>/dev/null || true
  rm -rf "$E2E_WORK"
  exit $status
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts a plain shell in an 80 x 25 window, in the scratch folder.
start_shell() {
  fresh_server
  tm new-session -d -s e2e -x 80 -y 25 -c "$E2E_WORK" \
    -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 -e PS1='$ ' -e HISTFILE=/dev/null \
    "bash --norc --noprofile -i"
  tm set-option -g status off
  # The typed line shows SHELL""READY; only the shell's answer shows it whole.
  type_line 'PS1="$ "; clear; echo SHELL""READY'
  wait_for SHELLREADY
}

# Runs a command line in the window's shell.
type_line() { tm send-keys -t e2e -l "$1"; tm send-keys -t e2e Enter; }

# Sends keys as tmux names them (Down, PageDown, Escape, C-c, ...).
keys() { tm send-keys -t e2e "$@"; }

screen_text() { tm capture-pane -p -t e2e; }
screen_colours() { tm capture-pane -p -e -N -t e2e; }

# Waits until the command COND... succeeds, running it again at each try
# for up to TIMEOUT seconds (10 unless set), or fails saying WHAT.
#   wait_until WHAT [TIMEOUT] -- COND...
# COND is a function or a command that reads afresh what it checks. Never
# `test "$(...)"`: the $(...) runs once, at the call, and the wait would
# only ever compare that first answer; name a function instead.
wait_until() {
  local what=$1 timeout=10 i
  shift
  if [ "$1" != "--" ]; then timeout=$1; shift; fi
  shift
  case $1 in
    test | "[") fail "wait_until $what: give a function that reads afresh, not $1" ;;
  esac
  for ((i = 0; i < timeout * 20; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  fail "timed out waiting for $what"
}

# True when the window shows TEXT (a fixed string). Not a pipe into grep -q:
# under pipefail its early exit would fail the pipe.
shows() { grep -qF -- "$1" <<<"$(screen_text)"; }
hides() { ! shows "$1"; }

# Waits until the window shows TEXT, or no longer shows it, or FILE exists.
wait_for() { wait_until "'$1'" "${2:-10}" -- shows "$1"; }
wait_gone() { wait_until "'$1' to go" "${2:-10}" -- hides "$1"; }
exists() { [ -e "$1" ]; }
wait_file() { wait_until "$1" "${2:-10}" -- exists "$1"; }

# Row N (1-25) of the window.
row() { screen_text | sed -n "${1}p"; }
# True when row N holds TEXT (a fixed string); waits until it does.
row_has() { grep -qF -- "$2" <<<"$(row "$1")"; }
wait_row() { wait_until "'$2' on row $1" "${3:-10}" -- row_has "$1" "$2"; }
# True when the window shows exactly TEXT (all its rows).
screen_is() { [ "$(screen_text)" = "$1" ]; }

# Files another process writes for a test to read (an exit status, the
# terminal's settings, a process id) are written whole: to FILE.tmp, then
# renamed. `into FILE` is that redirection as shell text, for a command line
# typed in the window or a script written for it:
#   type_line "prog; echo \$? $(into status)"
# and `read_whole FILE` waits until FILE is there, then gives its content.
into() { printf '>"%s.tmp" && mv "%s.tmp" "%s"' "$1" "$1" "$1"; }
read_whole() { wait_file "$1" "${2:-10}"; cat "$1"; }

# The names of the boards in an init file whose page masks share a bit with
# MASK0 or MASK1 (all boards when both are 0), one per line, as CP437 bytes
# shown in UTF-8 the way the program draws them.
matching_names() {
  python3 - "$@" <<'PY'
import struct, sys
init, mask0, mask1 = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(init, "rb").read()
for at in range(2, len(data) - 46, 47):
    name, p0, p1 = data[at:at + 34], *struct.unpack_from("<II", data, at + 35)
    if (mask0 | mask1) and not (p0 & mask0) and not (p1 & mask1):
        continue
    print(name.split(b"\0")[0].decode("cp437"))
PY
}

# True when the arrow "-->" stands at COLUMN, ROW.
arrow_at() { [ "$(row "$2" | cut -c"$1"-$(($1 + 2)))" = "-->" ]; }
# Waits until it does.
wait_arrow() { wait_until "the arrow at column $1, row $2" -- arrow_at "$1" "$2"; }

# The board names on the list screen on show, one per line: the left
# column of rows 9-20, then the right column.
listed_names() {
  local screen line left=() right=()
  screen=$(screen_text)
  # Bash counts characters (cut counts bytes), names may hold é and ü.
  while IFS= read -r line; do
    left+=("${line:4:36}")
    right+=("${line:44:36}")
  done < <(sed -n '9,20p' <<<"$screen")
  printf '%s\n' "${left[@]}" "${right[@]}" | sed 's/ *$//' | grep -v '^$' || true
}

# ---- running the program under watch ------------------------------------

# Starts the program in the window's shell, in FOLDER, through a plain sh
# that notes in the scratch folder the terminal's settings before and after
# it (stty.before, stty.after), its process id (pid) and its exit status
# (status). REDIRECT (optional) goes on the program's command line, e.g.
# '<keys' or '--idle=2s'. A plain sh, because an interactive bash puts its own terminal
# settings back after a job dies of a signal and would hide a program
# that left the terminal raw.
start_program() {
  local folder=$1 redirect=${2:-}
  rm -f "$E2E_WORK"/{pid,status,stty.before,stty.after}{,.tmp}
  cat >"$E2E_WORK/run.sh" <<RUN
cd '$folder' || exit 1
stty -g $(into "$E2E_WORK/stty.before")
sh -c 'echo \$\$ $(into "$E2E_WORK/pid") && exec "\$0" "\$@"' '$DIALBOARD' $redirect
echo \$? $(into "$E2E_WORK/status")
stty -g $(into "$E2E_WORK/stty.after")
RUN
  type_line "sh '$E2E_WORK/run.sh'"
}

# From the introduction on screen, on past it to the list of all COUNT
# boards (60, the sample's, unless given).
past_introduction() {
  wait_for "Press any key to continue."
  keys Space
  wait_for "Total number of BBS's:  ${1:-60}"
}

# Starts the program in FOLDER (as start_program does) and goes on to its
# list of COUNT boards.
program_on_list() {
  start_program "$1"
  past_introduction "${2:-60}"
}

# The process id start_program noted, once it is there.
program_pid() { read_whole "$E2E_WORK/pid"; }

# Checks that the program started by start_program ended with STATUS and
# left the terminal's settings as they were.
check_program_end() {
  local want=$1 status
  status=$(read_whole "$E2E_WORK/status")
  [ "$status" = "$want" ] || fail "exit status $status, not $want"
  wait_file "$E2E_WORK/stty.after"
  cmp -s "$E2E_WORK/stty.before" "$E2E_WORK/stty.after" || fail "terminal settings changed"
}

# True while process PID runs (a zombie has ended).
pid_running() {
  [ -r "/proc/$1/stat" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" != Z ]
}

# Waits up to MS milliseconds for process PID to end, or fails.
wait_pid_gone() {
  local pid=$1 ms=${2:-1000} i
  for ((i = 0; i < ms / 10; i++)); do
    pid_running "$pid" || return 0
    sleep 0.01
  done
  fail "process $pid still running after $ms ms"
}

# The CPU time process PID has used so far, in milliseconds.
cpu_ms() {
  sed 's/.*) //' "/proc/$1/stat" | awk -v hz="$(getconf CLK_TCK)" '{ print int(($12 + $13) * 1000 / hz) }'
}

# The window's terminal state besides its cells: title, cursor shown,
# cursor-key and keypad modes, alternate screen, scrollback size, mouse,
# insert, wrap and origin modes, scroll region.
terminal_state() {
  tm display-message -p -t e2e '#{pane_title}|#{cursor_flag}|#{keypad_cursor_flag}|#{keypad_flag}|#{alternate_on}|#{history_size}|#{mouse_any_flag}|#{mouse_sgr_flag}|#{insert_flag}|#{wrap_flag}|#{origin_flag}|#{scroll_region_upper}-#{scroll_region_lower}'
}

# The window's scrollback: the lines above the screen.
scrollback() { tm capture-pane -p -t e2e -S - -E -1; }
