# Sourced by the scripts that drive the desktop program on an X display of their own.
# Makes a scratch folder $WORK, starts Xvfb on a free display number and exports DISPLAY;
# on exit the program started as $APP_PID, the window manager, Xvfb and the scratch folder are
# removed. start_window_manager puts openbox on the display, for scripts that need windows
# decorated, stacked and minimised as on a desktop.

source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

WORK=$(mktemp -d)
# A runtime folder of its own, private as Qt wants it: scripts running at the same time do not
# share one.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
XVFB_PID=""
APP_PID=""
WM_PID=""
cleanup() {
  local status=$?
  if [ "$status" -ne 0 ] && [ -s "$WORK/xvfb.log" ]; then
    grep -v 'SocketCreateListener() failed\|server already running' "$WORK/xvfb.log" |
      sed 's/^/  Xvfb: /' >&2 || true
  fi
  if [ "$status" -ne 0 ] && [ -n "$XVFB_PID" ]; then
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      echo "  Xvfb on ${DISPLAY-?} had ended" >&2
    elif ! xprop -root >/dev/null 2>&1; then
      echo "  Xvfb on ${DISPLAY-?} was running but did not answer" >&2
    fi
  fi
  if [ "$status" -ne 0 ] && [ -n "$APP_PID" ]; then
    if kill -0 "$APP_PID" 2>/dev/null; then
      echo "  the program was still running" >&2
    else
      local code=0
      wait "$APP_PID" 2>/dev/null || code=$?
      echo "  the program had ended with exit code $code" >&2
    fi
  fi
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

start_xvfb "$WORK" || exit 1

start_window_manager() {
  local attempt
  command -v openbox >/dev/null || { echo "FAIL: openbox is missing" >&2; exit 1; }
  # The window manager is not what is tested: one that ends before it manages the display is
  # started again, twice at most, and says so.
  for attempt in 1 2 3; do
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    # openbox announces itself on the root window once it manages windows; on a machine busy
    # with the whole suite that can take a while.
    for _ in $(seq 300); do
      [[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" == *'window id #'* ]] && return 0
      kill -0 "$WM_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$WM_PID" 2>/dev/null || {
      echo "openbox ended before it managed the display (attempt $attempt of 3):" >&2
      sed 's/^/  openbox: /' "$WORK/openbox.log" >&2
      wait "$WM_PID" 2>/dev/null || true
      WM_PID=""
      continue
    }
    break
  done
  echo "FAIL: openbox did not start" >&2
  cat "$WORK/openbox.log" >&2
  exit 1
}
