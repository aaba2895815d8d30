#!/usr/bin/env bash
# Drives the real program's save dialog on a private Xvfb display, as an operator would:
# after a save into a missing folder the next dialog proposes that same path; after a save
# into /proc the next dialog opens in /proc and stays usable; and the program leaves no
# settings file in the home folder.
#
#   tst_save_dialog_under_xvfb.sh BINARY
set -euo pipefail

BINARY=$1
source "$(dirname "$0")/../lib/window_script.sh"

unset XDG_CONFIG_HOME XDG_CONFIG_DIRS
export HOME="$WORK/home"
mkdir -p "$HOME"

# The application's error box carries the main window's title.
wait_error_box() {
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --name '^Brelvanto $' 2>/dev/null); do
      [ "$id" != "$MAIN" ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
# Types a name into the dialog just opened (replacing the proposal) and presses Return; with
# no name, takes the proposal as it stands.
answer() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  if [ -n "$2" ]; then
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 5 -- "$2"
  fi
  xdotool key Return
}
build() {
  click "$MAIN" $BUILD
  wait_window '^Save' || fail "Build showed no save dialog"
}
failed_save() {
  local box
  box=$(wait_error_box) || fail "$1"
  answer "$box" ""
  sleep 0.3
}

start_program "$BINARY"

# A save into a folder that does not exist fails; taking the next dialog's proposal as it
# stands tries that same path again rather than a file in the start folder.
answer "$(build)" "gone/contact.php"
failed_save "a save into a missing folder showed no error box"
answer "$(build)" ""
failed_save "the proposal after a failed save was saved somewhere else"
[ ! -e "$WORK/contact.php" ] || fail "the proposal after a failed save named a file in the start folder"

# A save into /proc fails; the next dialog opens in /proc, lists it, and closes on Esc.
answer "$(build)" "/proc/contact.php"
failed_save "a save into /proc showed no error box (did the dialog hang listing /proc?)"
SAVE=$(build)
sleep 2
xdotool windowfocus --sync "$SAVE" 2>/dev/null || true
xdotool key Escape
wait_gone '^Save' || fail "the save dialog in /proc no longer answers"

# Quit (on tab "Form setup", where the cancelled build did not leave the window); nothing was
# written to the home folder's settings.
click "$MAIN" $TAB_SETUP
quit_program
SETTINGS=$(find "$HOME" \( -name '*.conf' -o -path "$HOME/.config/*" \) -print)
[ -z "$SETTINGS" ] || fail "the program left settings in the home folder: $SETTINGS"
echo "PASS"
