#!/usr/bin/env bash
# The generated mail handler's cost per post under a real web server, beside a floor that does
# the same job in a dozen lines (read the fields, check them, encode, one mail()):
#
#     bench/php-server.sh BUILD_DIR [--quick]
#
# Debian's nginx and PHP-FPM 8.2 (with opcache, as Debian sets it up) are started privately,
# in a network namespace of their own whose loopback is the only network, and wrk posts to
# them at 1 and at 16 connections. sendmail is a script that reads the message and drops it,
# so every variant pays the same process start that mail() costs. Cases: a typical 2 KB post,
# a post at the message cap (50,000 characters), and, with every option on, the hourly
# limit's store holding 1,000 and 100,000 other visitors. Each visitor address is random, so
# the limit counts every post apart, as on a site with many visitors. --quick runs each case
# for one second. Prints one table: requests per second and the ratio of the floor's to ours.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [--quick]" >&2
  exit 2
fi
BUILD=$(realpath "$1")
SECONDS_EACH=5
[ "${2-}" = "--quick" ] && SECONDS_EACH=1
COMPANION="$BUILD/src/cli/brelvanto-build"
export PATH="$PATH:/usr/sbin:/sbin"
for tool in nginx php-fpm8.2 wrk unshare ip "$COMPANION"; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

if [ -z "${BRELVANTO_BENCH_IN_NAMESPACE-}" ]; then
  # Everything runs in a network of its own: the script's host name lookups find no name
  # server, and nothing can reach beyond the loopback.
  own=(--net --mount)
  [ "$(id -u)" -ne 0 ] && own=(--user --map-root-user "${own[@]}")
  BRELVANTO_BENCH_IN_NAMESPACE=1 exec unshare "${own[@]}" "$0" "$@"
fi
ip link set lo up

WORK=$(mktemp -d /tmp/brelvanto-php-bench.XXXXXX)
stop() {
  [ -f "$WORK/nginx.pid" ] && kill "$(cat "$WORK/nginx.pid")" 2>/dev/null || true
  [ -f "$WORK/fpm.pid" ] && kill "$(cat "$WORK/fpm.pid")" 2>/dev/null || true
  sleep 0.3
  rm -rf "$WORK"
}
trap stop EXIT
mkdir -p "$WORK/www" "$WORK/tmp" "$WORK/private" "$WORK/nginx"
PORT=8080
SITE="http://127.0.0.1:$PORT"

"$COMPANION" --quiet --to owner@example.com "$WORK/www/default.php" >/dev/null
"$COMPANION" --quiet --to owner@example.com --trap --same-site --per-hour 10000 \
  --from webform@example.com --keep ../private/copies.jsonl "$WORK/www/every.php" >/dev/null
cat >"$WORK/www/floor.php" <<'PHP'
<?php
$name = (isset($_POST['name']) && is_string($_POST['name'])) ? str_replace(array("\r", "\n"), "", $_POST['name']) : "";
$email = (isset($_POST['email']) && is_string($_POST['email'])) ? trim($_POST['email']) : "";
$subject = (isset($_POST['subject']) && is_string($_POST['subject'])) ? str_replace(array("\r", "\n"), "", $_POST['subject']) : "";
$message = (isset($_POST['message']) && is_string($_POST['message'])) ? $_POST['message'] : "";
if ($name === "" || filter_var($email, FILTER_VALIDATE_EMAIL) === false || $subject === "" || $message === "") {
    http_response_code(400);
    exit("Not sent");
}
$headers = "Reply-To: <$email>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit";
$body = "Message from: $name\r\nSubject: $subject\r\nE-mail: $email\r\n\r\nMessage:\r\n$message";
$sent = mail("owner@example.com", "=?UTF-8?B?" . base64_encode("[webform] $subject") . "?=", $body, $headers);
echo $sent ? "Email Sent" : "Not sent";
PHP
printf '#!/bin/sh\ncat >/dev/null\n' >"$WORK/sendmail"
chmod +x "$WORK/sendmail"

as_root=()
[ "$(id -u)" -eq 0 ] && as_root=(-R)
{
  echo "[global]"
  echo "pid = $WORK/fpm.pid"
  echo "error_log = $WORK/fpm.log"
  echo "[bench]"
  [ "$(id -u)" -eq 0 ] && { echo "user = root"; echo "group = root"; }
  echo "listen = $WORK/fpm.sock"
  echo "pm = static"
  echo "pm.max_children = 16"
  echo "php_admin_value[sendmail_path] = $WORK/sendmail"
  echo "php_admin_value[sys_temp_dir] = $WORK/tmp"
  echo "php_admin_value[error_log] = $WORK/php.log"
  echo "php_admin_value[date.timezone] = UTC"
  echo "php_admin_value[post_max_size] = 8M"
} >"$WORK/fpm.conf"
php-fpm8.2 "${as_root[@]}" -y "$WORK/fpm.conf" -D

{
  [ "$(id -u)" -eq 0 ] && echo "user root;"
  echo "worker_processes 2;"
  echo "pid $WORK/nginx.pid;"
  echo "error_log $WORK/nginx-error.log;"
  echo "events { worker_connections 1024; }"
  echo "http {"
  echo "  access_log off;"
  for kind in client_body fastcgi proxy uwsgi scgi; do echo "  ${kind}_temp_path $WORK/nginx/$kind;"; done
  echo "  client_max_body_size 8m;"
  echo "  client_body_buffer_size 1m;"
  echo "  server {"
  echo "    listen 127.0.0.1:$PORT;"
  echo "    root $WORK/www;"
  echo "    location ~ \\.php\$ {"
  echo "      include /etc/nginx/fastcgi_params;"
  echo "      fastcgi_param SCRIPT_FILENAME \$document_root\$fastcgi_script_name;"
  echo "      fastcgi_param REMOTE_ADDR \$http_x_visitor;"
  echo "      fastcgi_pass unix:$WORK/fpm.sock;"
  echo "    }"
  echo "  }"
  echo "}"
} >"$WORK/nginx.conf"
nginx -p "$WORK/nginx" -c "$WORK/nginx.conf" -e "$WORK/nginx-error.log"
for _ in $(seq 100); do
  [ -S "$WORK/fpm.sock" ] && curl -s -o /dev/null "$SITE/floor.php" 2>/dev/null && break
  sleep 0.05
done

# A post of about 2 KB, and one at the message cap.
python3 - "$WORK" <<'PY'
import sys, urllib.parse
work = sys.argv[1]
fields = {"name": "Ann Visitor", "email": "ann@example.org", "subject": "A question about rooms",
          "extra_notes": ""}
typical = ("Hello, we would like to book two rooms for three nights in May. " * 30)[:1900]
capped = ("Grüße aus dem Hotel, Zimmer 12. " * 2000)[:50000]
for name, message in (("typical", typical), ("cap", capped)):
    with open(f"{work}/{name}.body", "w", encoding="ascii") as f:
        f.write(urllib.parse.urlencode({**fields, "message": message}))
PY
cat >"$WORK/post.lua" <<LUA
local file = io.open(os.getenv("BODY"), "r")
wrk.method = "POST"
wrk.body = file:read("*a")
file:close()
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Origin"] = "$SITE"
function init(args)
  math.randomseed(os.time() + tonumber(tostring({}):match("0x(%x+)"), 16) % 100000)
end
function request()
  wrk.headers["X-Visitor"] = string.format("198.%d.%d.%d", math.random(18, 19),
                                           math.random(0, 255), math.random(1, 254))
  return wrk.format()
end
LUA

# Other visitors' counts, as a store of that many entries holds them.
seed_store() {
  local entries=$1 folder
  folder="$WORK/tmp/brelvanto-$(printf '%s' "$WORK/www/every.php" | sha1sum | cut -d' ' -f1)"
  rm -rf "$folder"
  mkdir -m 700 "$folder"
  python3 - "$folder" "$entries" <<'PY'
import hashlib, os, sys, time
folder, entries = sys.argv[1], int(sys.argv[2])
now = int(time.time())
for i in range(entries):
    key = f"203.{i >> 16 & 255}.{i >> 8 & 255}.{i & 255}"
    with open(os.path.join(folder, hashlib.sha1(key.encode()).hexdigest()), "w") as f:
        f.write(f"{now - 60}\n")
PY
}

rate() { # SCRIPT BODY CONNECTIONS: requests per second
  local threads=$3
  [ "$threads" -gt 4 ] && threads=4
  BODY="$WORK/$2.body" wrk -t"$threads" -c"$3" -d"${SECONDS_EACH}s" -s "$WORK/post.lua" \
    "$SITE/$1" | awk '/^Requests\/sec:/ { print $2 }'
}

check_sent() { # SCRIPT: one post gives the confirmation page
  local answer
  answer=$(curl -s -H "X-Visitor: 198.18.0.1" -H "Origin: $SITE" --data-binary "@$WORK/typical.body" \
    -H "Content-Type: application/x-www-form-urlencoded" "$SITE/$1")
  case "$answer" in *"Email Sent"*|*"Email was sucesfully sent"*) ;; *)
    echo "$0: $1 does not send: $answer" >&2; cat "$WORK/php.log" "$WORK/nginx-error.log" >&2 2>/dev/null; exit 1 ;;
  esac
}
for script in floor.php default.php every.php; do check_sent "$script"; done

printf '%-38s %5s %12s %12s %7s\n' "case" "conns" "floor req/s" "ours req/s" "ratio"
row() { # LABEL SCRIPT BODY CONNECTIONS
  local floor ours
  floor=$(rate floor.php "$3" "$4")
  ours=$(rate "$2" "$3" "$4")
  awk -v label="$1" -v c="$4" -v f="$floor" -v o="$ours" \
    'BEGIN { printf "%-38s %5s %12.0f %12.0f %7.2f\n", label, c, f, o, f / o }'
}
for connections in 1 16; do
  row "default, 2 KB post" default.php typical "$connections"
  row "default, at the cap" default.php cap "$connections"
  seed_store 1000
  row "every option, 2 KB, 1,000 in store" every.php typical "$connections"
  seed_store 100000
  row "every option, 2 KB, 100,000 in store" every.php typical "$connections"
  row "every option, at the cap" every.php cap "$connections"
done
if [ -s "$WORK/php.log" ]; then
  echo "$0: PHP logged:" >&2
  sort "$WORK/php.log" | uniq -c | sort -rn | head -5 >&2
fi
