# Sourced by every script that needs an X server of its own (window tests, screenshots,
# benchmarks).
#
#   start_xvfb FOLDER
#
# Starts Xvfb on a free display number, keeping its log and display number in FOLDER; sets
# XVFB_PID and exports DISPLAY once the server answers. The caller stops it (kill "$XVFB_PID").
start_xvfb() {
  local folder=$1 attempt
  # With many servers starting at once, one now and then gives out its display number and then
  # cannot be reached there; the server is not what is tested, so another one is started.
  for attempt in 1 2 3; do
    : >"$folder/display"
    # Xvfb picks a free display number and writes it to the given descriptor. -noreset: by
    # default the server resets whenever its last client leaves (the answering probe below,
    # each xdotool call before the program is up), and a client connecting during that reset
    # is now and then turned away with "cannot open display".
    Xvfb -displayfd 5 -noreset -screen 0 1280x1024x24 -nolisten tcp 5>"$folder/display" \
      2>"$folder/xvfb.log" &
    XVFB_PID=$!
    for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.1; done
    if [ -s "$folder/display" ]; then
      DISPLAY=":$(head -n1 "$folder/display")"
      for _ in $(seq 20); do
        if xprop -display "$DISPLAY" -root >/dev/null 2>&1; then
          export DISPLAY
          unset WAYLAND_DISPLAY
          return 0
        fi
        sleep 0.1
      done
    fi
    echo "Xvfb did not answer (attempt $attempt of 3)" >&2
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  done
  echo "FAIL: Xvfb did not start" >&2
  cat "$folder/xvfb.log" >&2
  return 1
}
