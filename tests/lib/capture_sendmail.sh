#!/bin/sh
# Stands in for sendmail behind PHP's mail() in the PHP and browser tests:
#
#     capture_sendmail.sh [--fail] FOLDER [ARGUMENT...]
#
# PHP starts the command of sendmail_path, adds mail()'s fifth argument to it, and pipes the
# whole message in. Each message is kept in FOLDER as NAME.eml, and NAME.args beside it lists
# the arguments that came after FOLDER, one a line. Names sort in the order the messages came.
# NAME.eml appears under its final name only once it is complete and its .args is written, so
# a reader never sees half a message. With --fail the message is kept all the same and the
# exit status is 1, as from a sendmail that cannot deliver: mail() then returns false.
set -eu
status=0
if [ "${1-}" = "--fail" ]; then
  status=1
  shift
fi
dir=${1:?usage: capture_sendmail.sh [--fail] FOLDER [ARGUMENT...]}
shift
partial=$(mktemp "$dir/.incoming.XXXXXX")
cat >"$partial"
name="$dir/mail-$(date +%s%N)-${partial##*.}"
if [ $# -gt 0 ]; then printf '%s\n' "$@"; fi >"$name.args"
mv "$partial" "$name.eml"
exit "$status"
