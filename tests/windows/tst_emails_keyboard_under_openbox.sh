#!/usr/bin/env bash
# Works "Manage emails" from the keyboard in the real program under a real window manager
# (openbox on a private Xvfb display): after each input box, and after the "Error" box, the
# focus is back in "Manage emails", so the keys typed next reach its list; Delete deletes the
# chosen entry and Escape closes the window. A build afterwards shows what the list then held.
#
#   tst_emails_keyboard_under_openbox.sh BINARY
set -euo pipefail

BINARY=$1
source "$(dirname "$0")/../lib/window_script.sh"

start_window_manager

# Types the text into the box just opened, if there is one, and presses Return.
answer() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  if [ -n "$2" ]; then
    xdotool type --delay 5 -- "$2"
  fi
  xdotool key Return
}
active_window() { xdotool getactivewindow 2>/dev/null || true; }
# Waits (at most 5 s) until the given window has the focus; fails naming the one that has it.
wait_active() {
  for _ in $(seq 50); do
    [ "$(active_window)" = "$1" ] && return 0
    sleep 0.1
  done
  local now
  now=$(active_window)
  fail "$2: the focus is in \"$(xdotool getwindowname "$now" 2>/dev/null || echo "$now")\""
}
add_entry() {
  click "$EMAILS" $ADD
  answer "$(wait_window '^Adding new email 1/2$')" "$1" || fail "no first input box"
  wait_gone '^Adding new email 1/2$' || fail "the first input box stayed open"
  answer "$(wait_window '^Adding new email 2/2$')" "$2" || fail "no second input box"
  wait_gone '^Adding new email 2/2$' || fail "the second input box stayed open"
}

start_program "$BINARY"
click "$MAIN" $CHOICE
click "$MAIN" $EDIT
EMAILS=$(wait_window '^Manage emails$') || fail "\"Edit\" did not show Manage emails"
wait_active "$EMAILS" "Manage emails did not get the focus when shown"

add_entry "Sales" "sales@example.com"
wait_active "$EMAILS" "after adding an entry"
add_entry "Support" "help@example.com"
wait_active "$EMAILS" "after adding a second entry"

# Both boxes left empty: the "Error" box, and after it the focus is back too.
click "$EMAILS" $ADD
answer "$(wait_window '^Adding new email 1/2$')" ""
answer "$(wait_window '^Adding new email 2/2$')" ""
answer "$(wait_window '^Error$')" "" || fail "no Error box for two empty fields"
wait_gone '^Error$' || fail "the Error box stayed open"
wait_active "$EMAILS" "after the Error box"

# From the keyboard alone: End and Home choose the first entry (Home alone only moves the
# focus frame, which already stands there), Delete deletes it, Escape closes.
xdotool key End
sleep 0.2
xdotool key Home
sleep 0.2
xdotool key Delete
sleep 0.2
xdotool key Escape
wait_gone '^Manage emails$' || fail "Escape did not close Manage emails"

# The build reads the list: only Support is left.
click "$MAIN" $BUILD
answer "$(wait_window '^Save')" "" || fail "Build showed no save dialog"
wait_gone '^Save' || fail "the save dialog stayed open"
for _ in $(seq 50); do [ -s "$WORK/contact.php" ] && break; sleep 0.1; done
[ -s "$WORK/contact.php" ] || fail "the build wrote no script"
grep -q 'help@example.com' "$WORK/contact.php" || fail "the entry left in the list is not in the script"
! grep -q 'sales@example.com' "$WORK/contact.php" || fail "Delete did not delete the chosen entry"

click "$MAIN" $TAB_SETUP
quit_program
echo "PASS"
