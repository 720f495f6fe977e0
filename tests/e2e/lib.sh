# Shared by the end-to-end tests. Each test gets a private tmux server (its
# own socket, no user config) with one 80 x 25 window, a scratch folder,
# and cleanup in a trap. Waits poll with a timeout; nothing sleeps blindly.
#
# Environment (set by CTest): DIALBOARD (the binary), DIALBOARD_SOURCE_DIR,
# DIALBOARD_BUILD_DIR.
set -euo pipefail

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

# Waits until the window shows TEXT (a fixed string), or fails.
wait_for() {
  local text=$1 timeout=${2:-10} i
  for ((i = 0; i < timeout * 20; i++)); do
    screen_text | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "timed out waiting for '$text'"
}

# Waits until the window no longer shows TEXT.
wait_gone() {
  local text=$1 timeout=${2:-10} i
  for ((i = 0; i < timeout * 20; i++)); do
    screen_text | grep -qF -- "$text" || return 0
    sleep 0.05
  done
  fail "timed out waiting for '$text' to go"
}

# Waits until FILE exists.
wait_file() {
  local file=$1 timeout=${2:-10} i
  for ((i = 0; i < timeout * 20; i++)); do
    [ -e "$file" ] && return 0
    sleep 0.05
  done
  fail "timed out waiting for $file"
}

# Row N (1-25) of the window.
row() { screen_text | sed -n "${1}p"; }
