#!/bin/sh
# Stands in for sendmail while the PHP tests run: PHP's mail() starts
# "capture_sendmail.sh FOLDER STATUS" and pipes the whole message into it. Each mail is kept
# in a new subfolder of FOLDER: "args" holds any further arguments, one a line, "message" the
# bytes that came on standard input. Exits with STATUS, so a test can make the send fail.
set -eu
folder=$1
status=$2
shift 2
mail=$(mktemp -d "$folder/mail.XXXXXX")
printf '%s\n' "$@" >"$mail/args"
cat >"$mail/message"
exit "$status"
