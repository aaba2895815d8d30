# Sourced by the scripts that drive the desktop program with xdotool: finding its windows,
# clicking its controls, and where those controls are.

DRIVE_LIB=$(dirname "${BASH_SOURCE[0]}")

# Where the controls of both windows are, read from their .ui files: MAIN_<object name> and
# EMAILS_<object name> hold "X Y" in the window's client area, and MAIN_<page>_TAB the tab of
# a page of the main window.
eval "$(python3 "$DRIVE_LIB/ui_points.py" MAIN_ "$DRIVE_LIB/../../src/windows/Main.ui")"
eval "$(python3 "$DRIVE_LIB/ui_points.py" EMAILS_ "$DRIVE_LIB/../../src/windows/MultiEmails.ui")"
# The controls by what they do.
TAB_SETUP=$MAIN_TabSheet1_TAB
TAB_CODE=$MAIN_TabSheet2_TAB
TAB_PROTECTION=$MAIN_TabSheet3_TAB
SINGLE=$MAIN_RadioButton1
CHOICE=$MAIN_RadioButton2
EDIT=$MAIN_SpeedButton1
BUILD=$MAIN_SpeedButton2
RESET=$MAIN_SpeedButton3
QUIT=$MAIN_SpeedButton4
SELECT_COPY=$MAIN_SpeedButton5
ADD=$EMAILS_SpeedButton1
DELETE=$EMAILS_SpeedButton2
CLOSE=$EMAILS_SpeedButton3

# wait_window REGEX: waits (at most 30 s: a machine busy with the whole suite can take long to
# start the program) for a visible window whose title matches the regular expression and
# prints its id, the newest one's when there are several.
wait_window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "$0: no window titled like '$1' appeared within 30 s; the visible windows:" >&2
  for id in $(xdotool search --onlyvisible --name '.*' 2>/dev/null || true); do
    echo "  $id \"$(xdotool getwindowname "$id" 2>/dev/null || true)\"" >&2
  done
  return 1
}

# wait_gone REGEX: waits (at most 15 s) until no visible window's title matches.
wait_gone() {
  for _ in $(seq 150); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "$0: window '$1' did not close within 15 s" >&2
  return 1
}

# click WINDOW X Y: a left click at a point of the window's client area.
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.2
}
