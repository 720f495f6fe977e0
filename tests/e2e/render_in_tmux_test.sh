#!/usr/bin/env bash
# A real terminal shows what the renderer meant: test screens are drawn in
# tmux, in every output mode (UTF-8 with the sixteen SGR colours, the
# 256-colour palette's or 24-bit ones; CP437), and its capture is compared
# cell by cell.
source "$(dirname "$0")/lib.sh"
PROBE="$DIALBOARD_BUILD_DIR/render_probe"

for mode in utf8 utf8-256 utf8-24bit cp437; do
  for name in busy list art; do
    rm -f "$E2E_WORK/painted"
    fresh_server
    # CP437 output goes through iconv, as a BBS terminal client would read it.
    cmd="$PROBE paint $name $mode"
    [ "$mode" = cp437 ] && cmd="$cmd | iconv -f CP437 -t UTF-8"
    tm new-session -d -s e2e -x 80 -y 25 -c "$E2E_WORK" -e LANG=C.UTF-8 "stty raw -echo -opost; $cmd; touch painted; sleep 600"
    tm set-option -g status off
    wait_file "$E2E_WORK/painted"
    # tmux may still be taking in the last bytes of the frame: poll.
    painted_as_meant() {
      screen_colours >"$E2E_WORK/capture"
      "$PROBE" check "$name" "$E2E_WORK/capture" 2>"$E2E_WORK/why"
    }
    (wait_until "$mode $name drawn as meant" 5 -- painted_as_meant) ||
      fail "$mode $name: $(cat "$E2E_WORK/why")"
    echo "ok $mode $name"
  done
done
