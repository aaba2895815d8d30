#!/usr/bin/env bash
# Takes PNG screenshots of the desktop program under a private Xvfb display with openbox as
# window manager, each window with its title bar and frame: the main window
# on its three tabs, the "Try the form" window with a caught mail, the "Mail server" dialog, "Manage emails" with entries,
# an input box, the save dialog, an "Error" box and the application's error box for a save to a
# path that cannot be written; then the main window and "Manage emails" once more under a dark
# Fusion palette, as a desktop sets it through qt6ct's platform theme.
#
#   tests/screenshots/take_screenshots.sh BINARY [OUTPUT_FOLDER]
#
# BINARY is a built brelvanto (e.g. build/src/windows/brelvanto); nothing is built here.
# OUTPUT_FOLDER defaults to build/screenshots. Needs Xvfb, openbox, xdotool, ImageMagick's
# import and qt6ct.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 BINARY [OUTPUT_FOLDER]" >&2
  exit 2
fi
BINARY=$(realpath "$1")
OUT=${2:-build/screenshots}
mkdir -p "$OUT"
OUT=$(realpath "$OUT")
for tool in Xvfb openbox xdotool import python3 qt6ct; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
done

source "$(dirname "$0")/../lib/private_display.sh"
source "$(dirname "$0")/../lib/drive_windows.sh"
source "$(dirname "$0")/../lib/dark_palette.sh"
export QT_QPA_PLATFORM=xcb
start_window_manager

shot() {
  sleep 0.4
  import -frame -window "$1" "$OUT/$2.png"
  echo "$OUT/$2.png"
}
# Answers the modal box just opened: replaces the text of its field, if a text is given, and
# presses Return.
answer() {
  local id=$1 text=$2
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  if [ -n "$text" ]; then
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 5 -- "$text"
  fi
  xdotool key Return
}

cd "$WORK"
# No browser opens for "Try it": the program's opener runs xdg-open, which runs $BROWSER.
BROWSER=true "$BINARY" >"$WORK/app.log" 2>&1 &
APP_PID=$!
MAIN=$(wait_window '^Brelvanto $')

shot "$MAIN" 01-main-form-setup

# Build: the save dialog proposes contact.php in the working folder; take it. (Names are
# typed relative to the dialog's folder and start with no existing name, so that the file
# name completer never opens its list over the typing.)
click "$MAIN" $BUILD
SAVE=$(wait_window '^Save')
shot "$SAVE" 02-save-dialog
answer "$SAVE" ""
wait_gone '^Save'
sleep 0.3
[ -f "$WORK/contact.php" ] || { echo "$0: the build wrote no script" >&2; exit 1; }
shot "$MAIN" 03-main-form-code
click "$MAIN" $SELECT_COPY
shot "$MAIN" 04-main-form-code-copied

# "Try it": the form served on this computer, one visitor's post (sent from here to the
# address the server was started on) and the caught mail in the trial window.
click "$MAIN" $MAIN_SpeedButton6
TRIAL=$(wait_window '^Try the form$')
python3 - "$APP_PID" <<'PY'
import os, sys, time, urllib.parse, urllib.request
app = int(sys.argv[1])
for _ in range(100):
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            stat = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
            args = open(f"/proc/{pid}/cmdline", "rb").read().decode().split("\0")
        except OSError:
            continue
        if int(stat[1]) == app and "-S" in args:
            address = args[args.index("-S") + 1]
            form = urllib.parse.urlencode({
                "name": "Jürgen Größe Иван 山田 🎉", "email": "juergen@example.org",
                "subject": "Grüße – Привет – 東京から 🙂",
                "message": "Guten Tag,\nдобрый день, こんにちは 🌍\n\nJürgen"}).encode()
            time.sleep(0.5)
            urllib.request.urlopen(f"http://{address}/contact.php", form, timeout=10).read()
            sys.exit(0)
    time.sleep(0.1)
sys.exit("no PHP server was started by the program")
PY
sleep 1
shot "$TRIAL" 04b-trial-window
xdotool windowactivate --sync "$TRIAL" key --clearmodifiers alt+F4
wait_gone '^Try the form$'

# Manage emails with two entries, added through the input boxes.
click "$MAIN" $TAB_SETUP
click "$MAIN" $CHOICE
click "$MAIN" $EDIT
EMAILS=$(wait_window '^Manage emails$')
for entry in "Sales:sales@example.com" "Customer service:service@example.com"; do
  click "$EMAILS" $ADD
  BOX=$(wait_window '^Adding new email 1/2$')
  [ "$entry" = "Sales:sales@example.com" ] && shot "$BOX" 05-input-box
  answer "$BOX" "${entry%%:*}"
  BOX=$(wait_window '^Adding new email 2/2$')
  answer "$BOX" "${entry#*:}"
  wait_gone '^Adding new email'
done
shot "$EMAILS" 06-manage-emails
# Both windows on the screen, Manage emails moved partly clear of the main window, which was
# clicked last and so is in front.
xdotool windowmove "$EMAILS" 700 420
click "$MAIN" 3 200
sleep 0.4
import -window root "$OUT/06-both-windows.png"
echo "$OUT/06-both-windows.png"
# "Edit" brings Manage emails back to the front.
click "$MAIN" $EDIT
sleep 0.3

# An "Error" box: Add email answered with two empty fields.
click "$EMAILS" $ADD
answer "$(wait_window '^Adding new email 1/2$')" ""
answer "$(wait_window '^Adding new email 2/2$')" ""
ERROR=$(wait_window '^Error$')
shot "$ERROR" 07-error-box
answer "$ERROR" ""
wait_gone '^Error$'
click "$EMAILS" $CLOSE
wait_gone '^Manage emails$'
shot "$MAIN" 08-main-with-summary

# The protections, one ticked, and a sender address typed in.
click "$MAIN" $TAB_PROTECTION
click "$MAIN" $MAIN_CheckBox5
click "$MAIN" $MAIN_Edit4
xdotool type --delay 5 -- "forms@example.com"
shot "$MAIN" 10-main-protection
# "Mail server...": switched on, a server, a login, and the password as dots.
click "$MAIN" $MAIN_SpeedButton9
SERVER=$(wait_window '^Mail server$')
xdotool windowfocus --sync "$SERVER" 2>/dev/null || true
xdotool key space Tab
xdotool type --delay 5 -- "smtp.example.com"
xdotool key Tab Tab Tab
xdotool type --delay 5 -- "forms@example.com"
xdotool key Tab
xdotool type --delay 5 -- "app password"
shot "$SERVER" 11-mail-server-dialog
xdotool key Return
wait_gone '^Mail server$'
shot "$MAIN" 12-main-protection-mail-server
# Off again, so that the failed save below is the script's own.
click "$MAIN" $MAIN_SpeedButton9
SERVER=$(wait_window '^Mail server$')
xdotool windowfocus --sync "$SERVER" 2>/dev/null || true
xdotool key space Return
wait_gone '^Mail server$'
click "$MAIN" $TAB_SETUP

# The application's error box: a save into a folder that does not exist.
click "$MAIN" $BUILD
SAVE=$(wait_window '^Save')
answer "$SAVE" "no-such-folder/contact.php"
# The error box carries the application's title, as the main window does.
FAILURE=""
for _ in $(seq 100); do
  for id in $(xdotool search --onlyvisible --name '^Brelvanto $' 2>/dev/null); do
    [ "$id" != "$MAIN" ] && FAILURE=$id
  done
  [ -n "$FAILURE" ] && break
  sleep 0.1
done
[ -n "$FAILURE" ] || { echo "$0: no error box appeared" >&2; exit 1; }
shot "$FAILURE" 09-application-error-box
answer "$FAILURE" ""
sleep 0.3

# A build that keeps a copy of every message: the result tab says what was saved where and
# what to upload where.
click "$MAIN" $TAB_PROTECTION
click "$MAIN" $MAIN_Edit5
xdotool type --delay 5 -- "../private/messages.jsonl"
click "$MAIN" $TAB_SETUP
click "$MAIN" $BUILD
SAVE=$(wait_window '^Save')
answer "$SAVE" "contact.php"
wait_gone '^Save'
sleep 0.3
shot "$MAIN" 10b-main-saved-note
click "$MAIN" $TAB_SETUP

# The program is still running; Quit ends it.
kill -0 "$APP_PID"
click "$MAIN" $QUIT
for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$APP_PID" 2>/dev/null; then echo "$0: Quit did not end the program" >&2; exit 1; fi
wait "$APP_PID"
APP_PID=""

# Under a dark palette, handed over as a desktop does (tests/lib/dark_palette.sh).
write_dark_palette "$WORK/config"
XDG_CONFIG_HOME="$WORK/config" QT_QPA_PLATFORMTHEME=qt6ct "$BINARY" >"$WORK/app-dark.log" 2>&1 &
APP_PID=$!
MAIN=$(wait_window '^Brelvanto $')
shot "$MAIN" 11-dark-form-setup
click "$MAIN" $TAB_PROTECTION
click "$MAIN" $MAIN_CheckBox6
shot "$MAIN" 12-dark-protection
click "$MAIN" $TAB_SETUP
click "$MAIN" $CHOICE
click "$MAIN" $EDIT
EMAILS=$(wait_window '^Manage emails$')
shot "$EMAILS" 13-dark-manage-emails
click "$MAIN" $QUIT
for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$APP_PID" 2>/dev/null; then echo "$0: Quit did not end the program" >&2; exit 1; fi
wait "$APP_PID"
APP_PID=""
echo "screenshots in $OUT"
