# Sourced first by the scripts under tests/windows that drive the real program: checks the tools
# they use (start_window_manager checks openbox itself), then gives the script a private display
# (private_display.sh), the helpers that drive the program (drive_windows.sh), and
# fail MESSAGE, which also shows what the program printed to $WORK/app.log.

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
