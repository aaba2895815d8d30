#!/usr/bin/env bash
# Starts the real program on a private Xvfb display twice: as it comes, and with a dark Fusion
# palette that qt6ct's platform theme hands it, as a desktop would (the usual dark colours laid
# over Fusion's light shades). Each time, in a screenshot of the main window, the navy captions
# must read on their background (at least 4.5:1) and the background must be as light or dark as
# the palette.
#
#   tst_dark_palette_under_xvfb.sh BINARY
set -euo pipefail

BINARY=$1
LIB=$(cd "$(dirname "$0")/../lib" && pwd)
source "$LIB/window_script.sh"
command -v import >/dev/null || fail "ImageMagick's import is missing"
PLUGINS=$(dirname "$(dirname "$(find /usr/lib -path '*qt6/plugins/platforms/libqxcb.so' -print -quit)")")
[ -f "$PLUGINS/platformthemes/libqt6ct.so" ] || fail "qt6ct's platform theme is missing"

source "$LIB/dark_palette.sh"
write_dark_palette "$WORK/config"

# An area around a control's centre (from ui_points.py), as X0 Y0 X1 Y1.
area() {
  local x=$1 y=$2
  echo $((x + $3)) $((y - 5)) $((x + $4)) $((y + 5))
}
check() {
  local shade=$1 attempt
  start_program "$BINARY"
  # The window can be on the screen a moment before it is painted: taken again until it reads,
  # for 10 s at most.
  for attempt in $(seq 30); do
    import -window "$MAIN" -depth 8 "ppm:$WORK/$shade.ppm"
    # The caption part of each control: right of a check box's or radio button's mark.
    if python3 "$LIB/caption_contrast.py" "$WORK/$shade.ppm" "$shade" \
      RadioButton1 $(area $SINGLE -20 30) \
      CheckBox1 $(area $MAIN_CheckBox1 -20 30) \
      CheckBox4 $(area $MAIN_CheckBox4 -20 30) \
      Label4 $(area $MAIN_Label4 -12 12) >"$WORK/$shade.txt"; then
      cat "$WORK/$shade.txt"
      quit_program
      return 0
    fi
    sleep 0.3
  done
  cat "$WORK/$shade.txt" >&2
  fail "captions do not read under the $shade palette"
}

check light
export XDG_CONFIG_HOME="$WORK/config" QT_QPA_PLATFORMTHEME=qt6ct
check dark
echo "PASS"
