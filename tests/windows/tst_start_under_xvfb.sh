#!/usr/bin/env bash
# Starts the real program on a private Xvfb display and checks that its main window, titled
# "Brelvanto " with the application icon, appears; then opens "Manage emails" and presses
# Quit, which must end the program with exit code 0 although that window is open.
#
#   tst_start_under_xvfb.sh BINARY
set -euo pipefail

BINARY=$1
source "$(dirname "$0")/../lib/window_script.sh"

start_program "$BINARY"
echo "main window $MAIN appeared"

eval "$(xdotool getwindowgeometry --shell "$MAIN")"
[ "$WIDTH" = 410 ] && [ "$HEIGHT" = 433 ] || fail "main window is ${WIDTH}x${HEIGHT}, not 410x433"
# The window can be found a moment before all its properties are set.
# (xprop's output is read whole: grep -q stopping early would fail the pipe with SIGPIPE.)
has_icon() { [[ "$(xprop -id "$MAIN" _NET_WM_ICON 2>/dev/null)" == *'_NET_WM_ICON(CARDINAL) = '* ]]; }
for _ in $(seq 50); do has_icon && break; sleep 0.1; done
has_icon || fail "the window has no icon"

# "Choice of addresses", then "Edit".
click "$MAIN" $CHOICE
sleep 0.1
click "$MAIN" $EDIT
wait_window '^Manage emails$' >/dev/null || fail "\"Edit\" did not show Manage emails"

quit_program
echo "PASS"
