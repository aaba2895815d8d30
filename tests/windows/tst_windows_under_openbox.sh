#!/usr/bin/env bash
# Drives the real program under a real window manager (openbox on a private Xvfb display):
# "Manage emails" and the main window stack as two ordinary top-level windows, whichever was
# clicked last in front; "Manage emails" stays a fixed-size tool window with a close box; and
# "Edit" brings it to the front, also after the operator minimised it.
#
#   tst_windows_under_openbox.sh BINARY
set -euo pipefail

BINARY=$1
source "$(dirname "$0")/../lib/window_script.sh"

start_window_manager

# The window openbox keeps in front of all others, as a decimal id like xdotool's.
front_window() {
  local last
  last=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-fA-F]*' | tail -n1)
  [ -n "$last" ] && printf '%d\n' "$last"
}
# Waits (at most 5 s) until the given window is in front.
wait_front() {
  for _ in $(seq 50); do
    [ "$(front_window)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
window_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: //p'; }
wait_state() {
  for _ in $(seq 50); do
    [ "$(window_state "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

start_program "$BINARY"

# "Choice of addresses", then "Edit".
click "$MAIN" $CHOICE
click "$MAIN" $EDIT
EMAILS=$(wait_window '^Manage emails$') || fail "\"Edit\" did not show Manage emails"
wait_front "$EMAILS" || fail "Manage emails did not come to the front when shown"

TYPES=$(xprop -id "$EMAILS" _NET_WM_WINDOW_TYPE)
[[ "$TYPES" == *'= _NET_WM_WINDOW_TYPE_UTILITY'* ]] || fail "Manage emails is no tool window: $TYPES"
ACTIONS=$(xprop -id "$EMAILS" _NET_WM_ALLOWED_ACTIONS)
[[ "$ACTIONS" == *_NET_WM_ACTION_CLOSE* ]] || fail "Manage emails cannot be closed: $ACTIONS"
for action in RESIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
  [[ "$ACTIONS" != *"_NET_WM_ACTION_$action"* ]] || fail "Manage emails allows $action"
done

# A click into the main window brings it in front of Manage emails (a spot on its left
# margin, which Manage emails does not cover at its first position). Moved so that its right
# part is clear of the main window, a click there brings Manage emails back to the front.
click "$MAIN" 3 200
wait_front "$MAIN" || fail "a click into the main window left Manage emails in front of it"
xdotool windowmove "$EMAILS" 700 500
sleep 0.3
click "$EMAILS" 290 100
wait_front "$EMAILS" || fail "a click into Manage emails left it behind the main window"
click "$MAIN" 3 200
wait_front "$MAIN" || fail "a second click into the main window left it behind"

# "Edit" brings Manage emails to the front.
click "$MAIN" $EDIT
wait_front "$EMAILS" || fail "\"Edit\" did not bring Manage emails to the front"

# Minimised by the operator, it comes back with "Edit".
xdotool windowminimize "$EMAILS"
wait_state "$EMAILS" Iconic || fail "Manage emails could not be minimised"
click "$MAIN" $EDIT
wait_state "$EMAILS" Normal || fail "\"Edit\" left Manage emails minimised"
wait_front "$EMAILS" || fail "\"Edit\" did not bring the restored Manage emails to the front"

# Quit still ends the program while Manage emails is open.
click "$MAIN" 3 200
quit_program
echo "PASS"
