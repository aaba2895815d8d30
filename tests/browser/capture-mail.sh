#!/bin/sh
# Stands in for sendmail behind PHP's mail(): each message PHP hands over on standard input is
# saved whole, as one file in the folder given as the argument. The file appears under its final
# name only once complete, so a reader never sees half a message.
# With --fail the message is taken and thrown away and the exit status is 1, as from a sendmail
# that cannot deliver; PHP's mail() then returns false.
set -eu
if [ "${1-}" = "--fail" ]; then
  cat >/dev/null
  exit 1
fi
dir=${1:?usage: capture-mail.sh FOLDER | --fail}
partial=$(mktemp "$dir/.incoming.XXXXXX")
cat >"$partial"
mv "$partial" "$dir/mail-$(date +%s%N)-$$.eml"
