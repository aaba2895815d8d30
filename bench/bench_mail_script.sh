#!/usr/bin/env bash
# The generated mail script's cost per post against a floor that does the same job
# (bench/mail_floor.php: read, check, encode, one mail()), both served by Debian's PHP-FPM with
# opcache behind Debian's nginx, loaded with wrk at 1 and 16 connections.
#
#   bench/bench_mail_script.sh COMPANION OUT [--quick]
#
# COMPANION is brelvanto-build; OUT an empty folder for the servers' configs, the scripts, the
# logs and the results (OUT/mail/*.txt, one wrk RESULT line each). nginx and PHP-FPM are started
# here, on free loopback ports, with configs of their own in OUT, and stopped at the end; PHP's
# sendmail_path is a script that reads the mail and throws it away, so nothing is sent.
# Every visitor's address comes from wrk (bench/mail_post.lua), so that the hourly limit counts
# many visitors; an answer that is not "sent" fails the run.
#
# --quick posts each case a few times with curl and runs wrk for one second once: it only shows
# that everything starts and that the script and the floor answer 200 and send.
#
# Everything runs in a network namespace of its own (unshare; with a user namespace when not
# root) that holds only loopback. The script looks up each visitor's host name for the mail,
# and the visitors wrk names are not in /etc/hosts: in the namespace the resolver fails at once
# instead of asking the system's name server, which would put the network's delays into the
# figures and send queries off the machine.
set -euo pipefail

if [ -z "${BRELVANTO_MAIL_BENCH_NETNS:-}" ]; then
  share=(-n)
  [ "$(id -u)" = 0 ] || share=(-r -n)
  IP=$(command -v ip || echo /usr/sbin/ip)
  exec unshare "${share[@]}" env BRELVANTO_MAIL_BENCH_NETNS=1 \
    sh -c '"$1" link set lo up && shift && exec bash "$@"' sh "$IP" "$0" "$@"
fi

[ $# -ge 2 ] || { echo "usage: $0 COMPANION OUT [--quick]" >&2; exit 2; }
COMPANION=$1
OUT=$2
QUICK=0
[ "${3:-}" = --quick ] && QUICK=1
HERE=$(cd "$(dirname "$0")" && pwd)
FPM=$(command -v php-fpm8.2 || command -v php-fpm || true)
[ -z "$FPM" ] && [ -x /usr/sbin/php-fpm8.2 ] && FPM=/usr/sbin/php-fpm8.2
NGINX=$(command -v nginx || true)
[ -z "$NGINX" ] && [ -x /usr/sbin/nginx ] && NGINX=/usr/sbin/nginx
for tool in "$FPM" "$NGINX" wrk curl python3; do
  [ -n "$tool" ] && command -v "$tool" >/dev/null \
    || { echo "bench_mail_script.sh: php-fpm, nginx, wrk, curl or python3 is missing" >&2; exit 1; }
done

if [ $QUICK = 1 ]; then
  DURATION=1s WARMUP="" ROUNDS=1
  PREFILLS=(1000)
else
  DURATION=${BRELVANTO_MAIL_BENCH_SECONDS:-3}s WARMUP=1s ROUNDS=${BRELVANTO_MAIL_BENCH_ROUNDS:-5}
  PREFILLS=(1000 100000)
fi

D=$OUT/mail-servers
R=$OUT/mail
mkdir -p "$D/www" "$D/tmp" "$D/nginx" "$R"
chmod 700 "$D/tmp"
FPM_PID="" NGINX_PID=""
stop_servers() {
  if [ -n "$NGINX_PID" ]; then kill "$NGINX_PID" 2>/dev/null || true; wait "$NGINX_PID" 2>/dev/null || true; fi
  if [ -n "$FPM_PID" ]; then kill "$FPM_PID" 2>/dev/null || true; wait "$FPM_PID" 2>/dev/null || true; fi
  NGINX_PID="" FPM_PID=""
}
trap stop_servers EXIT

free_port() {
  python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}
HTTP_PORT=$(free_port)
FCGI_PORT=$(free_port)

# The mail goes nowhere, but it is read to the end as a sendmail would read it.
printf '#!/bin/sh\nexec cat >/dev/null\n' >"$D/sendmail"
chmod 755 "$D/sendmail"

cat >"$D/php.ini" <<INI
display_errors = Off
log_errors = On
error_log = $D/php-errors.log
sendmail_path = $D/sendmail
sys_temp_dir = $D/tmp
post_max_size = 8M
opcache.enable = 1
opcache.validate_timestamps = 0
INI
# Run as this account; as root PHP-FPM needs -R and nginx its own user line.
FPM_ARGS=(-F -y "$D/php-fpm.conf" -c "$D/php.ini")
NGINX_USER=""
if [ "$(id -u)" = 0 ]; then
  FPM_ARGS+=(-R)
  NGINX_USER="user root root;"
fi
cat >"$D/php-fpm.conf" <<CONF
[global]
pid = $D/php-fpm.pid
error_log = $D/php-fpm.log
daemonize = no
[bench]
listen = 127.0.0.1:$FCGI_PORT
pm = static
pm.max_children = 16
catch_workers_output = yes
CONF
cat >"$D/nginx/nginx.conf" <<CONF
$NGINX_USER
worker_processes 2;
daemon off;
pid $D/nginx/nginx.pid;
error_log $D/nginx/error.log;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path $D/nginx/body;
  proxy_temp_path $D/nginx/proxy;
  fastcgi_temp_path $D/nginx/fastcgi;
  uwsgi_temp_path $D/nginx/uwsgi;
  scgi_temp_path $D/nginx/scgi;
  client_max_body_size 8m;
  client_body_buffer_size 1m;
  server {
    listen 127.0.0.1:$HTTP_PORT;
    root $D/www;
    location ~ \.php\$ {
      fastcgi_pass 127.0.0.1:$FCGI_PORT;
      fastcgi_param SCRIPT_FILENAME \$document_root\$fastcgi_script_name;
      fastcgi_param SCRIPT_NAME \$fastcgi_script_name;
      fastcgi_param REQUEST_METHOD \$request_method;
      fastcgi_param REQUEST_URI \$request_uri;
      fastcgi_param QUERY_STRING \$query_string;
      fastcgi_param CONTENT_TYPE \$content_type;
      fastcgi_param CONTENT_LENGTH \$content_length;
      fastcgi_param SERVER_PROTOCOL \$server_protocol;
      fastcgi_param REQUEST_SCHEME \$scheme;
      fastcgi_param SERVER_NAME \$server_name;
      fastcgi_param SERVER_PORT \$server_port;
      fastcgi_param HTTP_HOST \$http_host;
      # The visitor wrk names, so that the hourly limit sees many visitors.
      fastcgi_param REMOTE_ADDR \$http_x_visitor;
      fastcgi_buffers 16 64k;
    }
  }
}
CONF

# The scripts: the default build, and every option on (the highest hourly limit, so that no
# visitor of a run reaches it). The kept copy goes into D and is emptied before each run.
"$COMPANION" -q --to owner@example.com "$D/www/default.php" >/dev/null
"$COMPANION" -q --to owner@example.com --trap --same-site --per-hour 10000 \
  --from site@example.com --keep "$D/kept.jsonl" "$D/www/all.php" >/dev/null
cp "$HERE/mail_floor.php" "$D/www/floor.php"
python3 "$HERE/mail_bench_files.py" bodies "$D"

# Where the script keeps its hourly counts, read from the script itself: a folder in PHP's
# temp folder named after the SHA-1 of the script's path, holding 256 folders named after the
# first two digits of a visitor's SHA-1, each holding one file per visitor (named after the
# SHA-1 of the visitor's address, the times of the visitor's posts one a line) and a lock file
# beside each. The pre-fill writes that layout; a script that keeps its counts some other way
# stops the run here rather than be measured against a store it never reads.
grep -qF '$folder = sys_get_temp_dir() . "/brelvanto-" . sha1(__FILE__);' "$D/www/all.php" \
  && grep -qF '$name = sha1($visitor);' "$D/www/all.php" \
  && grep -qF '$shard = $folder . "/" . substr($name, 0, 2);' "$D/www/all.php" \
  && grep -qF '$count = $shard . "/" . $name;' "$D/www/all.php" \
  && grep -qF '$lock = @fopen($count . ".lock", "c");' "$D/www/all.php" \
  || { echo "bench_mail_script.sh: the script keeps its hourly counts in another layout than" \
         "the one bench/mail_bench_files.py pre-fills; change the pre-fill to match" >&2; exit 1; }
COUNTS=$D/tmp/brelvanto-$(php -r 'echo sha1($argv[1]);' "$(realpath "$D/www/all.php")")

"$FPM" "${FPM_ARGS[@]}" >"$D/php-fpm.out" 2>&1 &
FPM_PID=$!
"$NGINX" -p "$D/nginx" -c "$D/nginx/nginx.conf" -e "$D/nginx/error.log" >"$D/nginx.out" 2>&1 &
NGINX_PID=$!
for ((i = 0; i < 100; i++)); do
  curl -sf -o /dev/null "http://127.0.0.1:$HTTP_PORT/floor.php" 2>/dev/null && break
  sleep 0.1
done

# One post with curl: it must answer 200 and say the mail was sent.
check_post() {
  local script=$1 body=$2 status
  status=$(curl -s -o "$R/check.html" -w '%{http_code}' -H "X-Visitor: 10.249.0.1" \
    -H "Origin: http://127.0.0.1:$HTTP_PORT" --data-binary "@$D/$body.body" \
    -H 'Content-Type: application/x-www-form-urlencoded' "http://127.0.0.1:$HTTP_PORT/$script")
  if [ "$status" != 200 ] || ! grep -q 'sucesfully sent' "$R/check.html"; then
    echo "bench_mail_script.sh: $script answered $status to the $body post:" >&2
    head -c 2000 "$R/check.html" >&2
    cat "$D/php-errors.log" "$D/php-fpm.log" "$D/nginx/error.log" 2>/dev/null | tail -20 >&2
    exit 1
  fi
}
# opcache must be on, as on any server worth measuring.
printf '<?php echo (function_exists("opcache_get_status") && opcache_get_status(false)["opcache_enabled"]) ? "on" : "off";\n' \
  >"$D/www/opcache.php"
[ "$(curl -s "http://127.0.0.1:$HTTP_PORT/opcache.php")" = on ] \
  || { echo "bench_mail_script.sh: opcache is not on in PHP-FPM" >&2; exit 1; }
for script in floor.php "floor.php?from" default.php all.php; do
  for body in typical cap; do
    check_post "$script" "$body"
  done
done
[ "$(grep -c '"sent":true' "$D/kept.jsonl")" = 2 ] \
  || { echo "bench_mail_script.sh: all.php did not keep its two copies as sent" >&2; exit 1; }

# One wrk run; its RESULT line is added to R/NAME.txt. A script's line also names the
# requests and seconds of the floor's run just before it (floor_requests, floor_seconds), so
# that each round's ratio compares runs made under the same load.
FLOOR_LAST=""
run_wrk() {
  local name=$1 script=$2 body=$3 connections=$4 threads
  threads=$((connections < 4 ? connections : 4))
  : >"$D/kept.jsonl"
  if [ -n "$WARMUP" ]; then
    BODY_FILE=$D/$body.body wrk -t"$threads" -c"$connections" -d"$WARMUP" \
      -s "$HERE/mail_post.lua" "http://127.0.0.1:$HTTP_PORT/$script" >/dev/null
  fi
  BODY_FILE=$D/$body.body wrk -t"$threads" -c"$connections" -d"$DURATION" --latency \
    -s "$HERE/mail_post.lua" "http://127.0.0.1:$HTTP_PORT/$script" >"$R/$name.log"
  grep '^RESULT' "$R/$name.log" >"$R/$name.last"
  if ! grep -q ' failed=0 errors=0$' "$R/$name.last"; then
    echo "bench_mail_script.sh: $name: some answers did not say sent ($(cat "$R/$name.last"))" >&2
    tail -5 "$D/php-errors.log" >&2 2>/dev/null || true
    exit 1
  fi
  if [ "${script#floor}" != "$script" ]; then
    FLOOR_LAST=$(sed 's/.* requests=\([0-9]*\) seconds=\([0-9.]*\) .*/floor_requests=\1 floor_seconds=\2/' "$R/$name.last")
    cat "$R/$name.last" >>"$R/$name.txt"
  else
    echo "$(cat "$R/$name.last") $FLOOR_LAST" >>"$R/$name.txt"
  fi
  echo "  $name: $(tail -n1 "$R/$name.txt")" >&2
}

# The floor and the scripts take turns, round after round, so that a change in the machine's
# load falls on both alike; the figures add up the rounds.
for connections in 1 16; do
  if [ $QUICK = 1 ] && [ $connections = 16 ]; then break; fi
  rm -rf "$COUNTS"
  for body in typical cap; do
    [ $QUICK = 1 ] && [ $body = cap ] && continue
    for ((round = 0; round < ROUNDS; round++)); do
      run_wrk "floor-$body-c$connections" floor.php "$body" "$connections"
      [ $QUICK = 1 ] && continue
      run_wrk "default-$body-c$connections" default.php "$body" "$connections"
      run_wrk "floorfrom-$body-c$connections" "floor.php?from" "$body" "$connections"
      run_wrk "all-$body-c$connections" all.php "$body" "$connections"
    done
  done
  for entries in "${PREFILLS[@]}"; do
    rm -rf "$COUNTS"
    python3 "$HERE/mail_bench_files.py" prefill "$COUNTS" "$entries" "$(date +%s)"
    for ((round = 0; round < ROUNDS; round++)); do
      [ $QUICK = 1 ] || run_wrk "floorfrom-typical-c$connections" "floor.php?from" typical "$connections"
      run_wrk "all-store$entries-c$connections" all.php typical "$connections"
    done
    # What the store held at the end: the visitors put in, and those of the runs.
    find "$COUNTS" -type f ! -name '*.lock' | wc -l >"$R/all-store$entries-c$connections.visitors"
  done
done
# The script writes a log line whenever it cannot do what it was built to do (the counts
# folder refused, so the limit was off; a copy not kept): then it was not measured as built.
if [ -s "$D/php-errors.log" ]; then
  echo "bench_mail_script.sh: PHP logged during the runs:" >&2
  sort "$D/php-errors.log" | uniq -c | sort -rn | head -5 >&2
  exit 1
fi
# BRELVANTO_MAIL_BENCH_HOLD=SECONDS keeps the servers that long after the runs, for a look
# from inside the namespace (nsenter -t "$(cat OUT/mail-servers/nginx/nginx.pid)" -n); the
# address is in OUT/url.
if [ -n "${BRELVANTO_MAIL_BENCH_HOLD:-}" ]; then
  echo "http://127.0.0.1:$HTTP_PORT" >"$OUT/url"
  sleep "$BRELVANTO_MAIL_BENCH_HOLD"
fi
stop_servers
