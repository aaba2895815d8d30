# Sourced by every script that needs an X server of its own (window tests, screenshots,
# benchmarks).
#
#   start_xvfb FOLDER
#
# Starts Xvfb on a free display number, keeping its log and display number in FOLDER; sets
# XVFB_PID and exports DISPLAY. The caller stops it (kill "$XVFB_PID").
start_xvfb() {
  local folder=$1
  # Xvfb picks a free display number and writes it to the given descriptor.
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$folder/display" 2>"$folder/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.1; done
  if [ ! -s "$folder/display" ]; then
    echo "FAIL: Xvfb did not start" >&2
    cat "$folder/xvfb.log" >&2
    return 1
  fi
  DISPLAY=":$(head -n1 "$folder/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY
}
