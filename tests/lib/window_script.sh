# Sourced first by the scripts under tests/windows that drive the real program: checks the tools
# they use (start_window_manager checks openbox itself), then gives the script a private display
# (private_display.sh), the helpers that drive the program (drive_windows.sh), and
# fail MESSAGE, which also shows what the program printed to $WORK/app.log; start_program and
# quit_program start the program and end it with Quit.

for tool in Xvfb xdotool xprop python3; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done

source "$(dirname "${BASH_SOURCE[0]}")/private_display.sh"
source "$(dirname "${BASH_SOURCE[0]}")/drive_windows.sh"
fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/app.log" ] && sed 's/^/  program: /' "$WORK/app.log" >&2
  exit 1
}

# The program finds the X display by itself, as on a desktop.
unset QT_QPA_PLATFORM

# start_program BINARY: starts the program in $WORK, with its output in $WORK/app.log; sets
# APP_PID, and MAIN to the main window's id once that window is shown.
start_program() {
  cd "$WORK"
  "$1" >"$WORK/app.log" 2>&1 &
  APP_PID=$!
  MAIN=$(wait_window '^Brelvanto $') || fail "no main window"
}

# quit_program: presses Quit in the main window; fails unless the program then ends within
# 10 s with exit code 0.
quit_program() {
  local status=0
  click "$MAIN" $QUIT
  for _ in $(seq 100); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$APP_PID" 2>/dev/null && fail "Quit did not end the program within 10 s"
  wait "$APP_PID" || status=$?
  APP_PID=""
  [ "$status" = 0 ] || fail "the program ended with exit code $status"
}
