#!/usr/bin/env bash
# Load test of the page host: wrk holds 256 connections on each of these pages of the demo site, then
# on a static file of the same site, then on nginx serving each page's bytes as a static file, in the
# same run:
#   calendar.asp       the calendar pop-up (JScript)
#   vb/calendar.asp    the same pop-up in VBScript
#   toolbox.asp        the NelvoDate toolbox (JScript)
#   empty.asp          a page with no text and no code (added to a copy of the site)
# It reports each page's request rate with its ratio to nginx's copy of its bytes, the errors seen,
# the server's resident memory before and after each page's run (memory must stay flat on the
# pop-ups, which start no session), and the machine's load average as each run began (the figures of
# a busy machine say little).
# Loopback only; every process it starts is stopped at the end. Not part of ctest.
#
#   bench/web/load.sh [DURATION_SECONDS]      (per page; TAVRELLE_BIN overrides build/bin/tavrelle;
#                                              TAVRELLE_SERVE_ARGS adds options to serve, e.g. --threads 8;
#                                              WARMUP_SECONDS the warm-up per page, 10 by default)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
program=${TAVRELLE_BIN:-$root/build/bin/tavrelle}
duration=${1:-30}
warmup=${WARMUP_SECONDS:-10}
connections=256
threads=${WRK_THREADS:-8}
pages=(calendar.asp vb/calendar.asp toolbox.asp empty.asp)
static_file=css/site.css

for tool in wrk nginx curl python3; do
  command -v "$tool" >/dev/null || { echo "load.sh: $tool is needed" >&2; exit 2; }
done
[ -x "$program" ] || { echo "load.sh: $program not found (build first)" >&2; exit 2; }

work=$(mktemp -d)
server_pid=""
nginx_started=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$nginx_started" ] && [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# wrk output -> "RATE ERRORS LOAD": errors are socket errors (connect, read, write, timeout) and non-2xx
# answers; LOAD is the one-minute load average as the run began.
run_wrk() {
  local url=$1 seconds=$2 out load
  load=$(cut -d' ' -f1 /proc/loadavg)
  out=$(wrk -t"$threads" -c"$connections" -d"${seconds}s" --timeout 5s --latency "$url")
  echo "$out" >"$work/last-wrk.txt"
  local rate errors
  rate=$(awk '/^Requests\/sec:/ { print $2 }' <<<"$out")
  errors=$(awk '/Socket errors:/ { gsub(",", ""); print $4 + $6 + $8 + $10 } /Non-2xx or 3xx responses:/ { print $5 }' <<<"$out" |
    awk '{ s += $1 } END { print s + 0 }')
  echo "$rate $errors $load"
}

# --- the page host ---------------------------------------------------------------------------------
# A copy of the demo site with an empty page beside its own.
cp -r "$root/examples/site" "$work/site"
: >"$work/site/empty.asp"
port=$(free_port)
# shellcheck disable=SC2086 # TAVRELLE_SERVE_ARGS is a list of options
LC_ALL=C TZ=UTC TAVRELLE_REGISTRY="$work/registry.reg" \
  "$program" serve --root "$work/site" --listen "127.0.0.1:$port" ${TAVRELLE_SERVE_ARGS:-} >"$work/serve.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 50); do curl -fsS -o /dev/null "http://127.0.0.1:$port/" 2>/dev/null && break; sleep 0.1; done

declare -A rate errors load rss_before rss_after bytes
name_of() { tr '/.' '__' <<<"$1"; }
# Every worker thread sets up each page language's engine and compiles each page on first use, and
# a worker's JScript heap grows over its first few thousand pages before it holds steady: that is taken
# before the runs that must keep it flat.
for page in "${pages[@]}"; do
  echo "warming up the page host on /$page ($warmup s)..."
  run_wrk "http://127.0.0.1:$port/$page" "$warmup" >/dev/null
done
for page in "${pages[@]}"; do
  n=$(name_of "$page")
  curl -fsS -o "$work/www-$n.html" "http://127.0.0.1:$port/$page"
  bytes[$n]=$(wc -c <"$work/www-$n.html")
  rss_before[$n]=$(rss_kib "$server_pid")
  echo "page host: $connections connections for ${duration} s on /$page..."
  read -r "rate[$n]" "errors[$n]" "load[$n]" < <(run_wrk "http://127.0.0.1:$port/$page" "$duration")
  cp "$work/last-wrk.txt" "$work/host-$n-wrk.txt"
  rss_after[$n]=$(rss_kib "$server_pid")
done
echo "page host: $connections connections for ${duration} s on the static file /$static_file..."
read -r static_rate static_errors static_load < <(run_wrk "http://127.0.0.1:$port/$static_file" "$duration")
cp "$work/last-wrk.txt" "$work/static-wrk.txt"
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=""

# --- nginx with the same bytes --------------------------------------------------------------------
nginx_port=$(free_port)
mkdir -p "$work/www" "$work/nginx-temp"
for page in "${pages[@]}"; do cp "$work/www-$(name_of "$page").html" "$work/www/"; done
# nginx's workers run as an unprivileged user: they must be able to read the copies.
chmod 755 "$work" "$work/www"
chmod 644 "$work"/www/*.html
cat >"$work/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work/nginx-temp/body;
  proxy_temp_path $work/nginx-temp/proxy;
  fastcgi_temp_path $work/nginx-temp/fastcgi;
  uwsgi_temp_path $work/nginx-temp/uwsgi;
  scgi_temp_path $work/nginx-temp/scgi;
  types { text/html html; }
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
    charset utf-8;
  }
}
CONF
nginx -c "$work/nginx.conf" -p "$work" -e "$work/nginx-error.log"
nginx_started=1
first=$(name_of "${pages[0]}")
for _ in $(seq 1 50); do curl -fsS -o /dev/null "http://127.0.0.1:$nginx_port/www-$first.html" 2>/dev/null && break; sleep 0.1; done
declare -A nginx_rate nginx_errors nginx_load
for page in "${pages[@]}"; do
  n=$(name_of "$page")
  echo "nginx: $connections connections for ${duration} s on the bytes of /$page as a static file..."
  read -r "nginx_rate[$n]" "nginx_errors[$n]" "nginx_load[$n]" < <(run_wrk "http://127.0.0.1:$nginx_port/www-$n.html" "$duration")
  cp "$work/last-wrk.txt" "$work/nginx-$n-wrk.txt"
done

# --- report ---------------------------------------------------------------------------------------
echo
for page in "${pages[@]}"; do
  n=$(name_of "$page")
  echo "== page host (tavrelle serve, /$page, ${bytes[$n]} bytes) =="
  grep -E "Latency|Requests/sec|Socket errors|Non-2xx|50%|99%" "$work/host-$n-wrk.txt" || true
  echo "== nginx (static copy of /$page) =="
  grep -E "Latency|Requests/sec|Socket errors|Non-2xx|50%|99%" "$work/nginx-$n-wrk.txt" || true
done
echo "== page host (tavrelle serve, static file /$static_file) =="
grep -E "Latency|Requests/sec|Socket errors|Non-2xx|50%|99%" "$work/static-wrk.txt" || true
echo
rows=""
for page in "${pages[@]}"; do
  n=$(name_of "$page")
  rows+="$page ${rate[$n]} ${nginx_rate[$n]} ${errors[$n]} ${nginx_errors[$n]} ${rss_before[$n]} ${rss_after[$n]}"
  rows+=" ${load[$n]} ${nginx_load[$n]};"
done
python3 - "$rows" "$static_rate" "$static_errors" "${nginx_rate[$first]}" "$static_load" <<'PY'
import sys
rows, static, static_err, nginx_first, static_load = sys.argv[1:]
ok = int(static_err) == 0
print(f"{'page':18} {'host req/s':>11} {'nginx req/s':>12} {'ratio':>6} {'errors':>7} {'load':>11}"
      f" {'memory MiB before -> after':>28}")
for row in filter(None, rows.split(";")):
    page, host, nginx, host_err, nginx_err, before, after, host_load, nginx_load = row.split()
    host, nginx, before, after = float(host), float(nginx), int(before), int(after)
    growth = (after - before) / before if before else 0
    flat = after <= before * 1.10 + 4096
    pop_up = page.endswith("calendar.asp")  # these start no session: their memory must stay flat
    ok = ok and int(host_err) == 0 and (flat or not pop_up)
    print(f"{page:18} {host:11.0f} {nginx:12.0f} {host / nginx:6.2f} {host_err:>7} {host_load + '/' + nginx_load:>11} "
          f"{before / 1024:12.1f} -> {after / 1024:.1f} ({growth:+.1%}){'' if flat or not pop_up else ' GREW'}")
print(f"static file /css/site.css: page host {float(static):.0f} req/s, ratio to nginx on the pop-up's bytes "
      f"{float(static) / float(nginx_first):.2f}, errors {static_err}, load {static_load}")
print("aim: the calendar pop-up at 0.50 of nginx or more")
print("result:", "no errors, flat memory on the pop-ups" if ok else "FAILED (errors or memory growth)")
sys.exit(0 if ok else 1)
PY
