#!/usr/bin/env bash
# A farm on loopback: redis-server, two `tavrelle serve` sharing it, nginx in front. A client logs in
# on one host and is seen on the other; then clients keep their sessions busy through nginx while
# one host is stopped with SIGTERM (it must answer its request in flight and exit 0) and restarted,
# and the other is killed with SIGKILL and restarted. No request may fail and no session may be
# lost. Everything it starts is stopped at the end, and the run is bounded in time.
#
# Usage: farm_test.sh TAVRELLE [SECONDS_OF_LOAD_PER_PHASE]
# Exit status: 0 passed, 1 failed, 77 skipped (redis-server or nginx missing).
set -uo pipefail

tavrelle=$1
phase=${2:-2}
here=$(cd "$(dirname "$0")" && pwd)
clients=6

site=$here/site
nginx=$(command -v nginx || ls /usr/sbin/nginx 2>/dev/null || true)
# shellcheck source=farm_lib.sh
. "$here/farm_lib.sh"
[ -n "$nginx" ] || skip "nginx is not installed (scripts/install-deps.sh installs nginx-light)"

start_redis
port_a=$(free_port)
port_b=$(free_port)
port_lb=$(free_port)

start_host a "$port_a"
start_host b "$port_b"

mkdir -p "$work/nginx"
cat >"$work/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/nginx.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  upstream tavrelle {
    server 127.0.0.1:$port_a max_fails=1 fail_timeout=1s;
    server 127.0.0.1:$port_b max_fails=1 fail_timeout=1s;
    keepalive 16;
  }
  server {
    listen 127.0.0.1:$port_lb;
    location / {
      proxy_pass http://tavrelle;
      proxy_http_version 1.1;
      proxy_set_header Connection "";
      proxy_set_header Host \$host;
      proxy_set_header X-Forwarded-For \$remote_addr;
      proxy_set_header X-Forwarded-Proto \$scheme;
      proxy_next_upstream error timeout http_502 http_503;
      proxy_next_upstream_tries 3;
      proxy_connect_timeout 1s;
      proxy_read_timeout 10s;
    }
    # As a balancer that took the request over HTTPS would pass it on.
    location /tls/ {
      proxy_pass http://tavrelle/;
      proxy_set_header X-Forwarded-Proto https;
    }
  }
}
CONF
"$nginx" -p "$work/nginx" -c "$work/nginx.conf" >"$work/nginx-out.log" 2>&1 &
pid[nginx]=$!
wait_port "$port_lb" nginx

# --- Each host answers the balancer's health check. ---
for port in "$port_a" "$port_b"; do
  health=$(get "http://127.0.0.1:$port/.tavrelle/health" | tr -d '\r\n')
  [ "$health" = ok ] || fail "host on $port answered its health check with '$health'"
done

# --- A session made on one host is seen on the other. ---
jar=$work/jar-login
get -c "$jar" -b "$jar" "http://127.0.0.1:$port_a/login.asp?user=ann" >/dev/null
seen=$(get -b "$jar" "http://127.0.0.1:$port_b/host.asp" | tr -d '\r\n')
[ "$seen" = "$port_b ann" ] || fail "host b did not see the session made on host a: '$seen'"

# --- Behind the trusted balancer, a request that came over HTTPS gets a Secure cookie. ---
cookie=$(curl -s -D - -o /dev/null --max-time 10 "http://127.0.0.1:$port_lb/tls/host.asp" | grep -i '^set-cookie:')
[[ $cookie == *"HttpOnly; SameSite=Lax; Secure"* ]] || fail "no Secure session cookie over HTTPS: '$cookie'"
cookie=$(curl -s -D - -o /dev/null --max-time 10 "http://127.0.0.1:$port_lb/host.asp" | grep -i '^set-cookie:')
[[ $cookie == *"SameSite=Lax"* && $cookie != *Secure* ]] || fail "a plain request's cookie: '$cookie'"

# --- Clients keep their sessions busy through the balancer. ---
client() {  # N: logs in, then counts until told to stop; writes its count and what went wrong
  local n=$1 jar=$work/jar-$n last=0 requests=0 body code
  get -c "$jar" -b "$jar" "http://127.0.0.1:$port_lb/login.asp?user=c$n" >/dev/null
  while [ ! -e "$work/stop" ] && ((requests < 100000)); do
    body=$(get -w ' %{http_code}' -c "$jar" -b "$jar" "http://127.0.0.1:$port_lb/count.asp")
    code=${body##* }
    body=${body% *}
    requests=$((requests + 1))
    if [ "$code" != 200 ]; then
      echo "request $requests answered $code: $body" >>"$work/client-$n.fail"
      continue
    fi
    read -r user count <<<"$body"
    if [ "$user" != "c$n" ] || ((count <= last)); then
      echo "request $requests: '$body' after count $last: the session was lost" >>"$work/client-$n.fail"
    fi
    last=$count
  done
  echo "$requests $last" >"$work/client-$n.done"
}
for n in $(seq "$clients"); do client "$n" & done

sleep "$phase"

# --- SIGTERM: the host answers its request in flight and exits 0. ---
get -o "$work/slow.out" -w '%{http_code}' "http://127.0.0.1:$port_a/slow.asp?ms=1500" >"$work/slow.code" &
slow=$!
sleep 0.3
kill -TERM "${pid[a]}"
wait "${pid[a]}"
status=$?
unset 'pid[a]'
wait "$slow"
[ "$status" = 0 ] || fail "host a exited with status $status after SIGTERM"
[ "$(cat "$work/slow.code")" = 200 ] && grep -q "slow done" "$work/slow.out" ||
  fail "the request in flight on host a was not answered: $(cat "$work/slow.code") $(cat "$work/slow.out" 2>/dev/null)"
start_host a "$port_a"
sleep "$phase"

# --- SIGKILL: the balancer retries elsewhere; the host comes back. ---
kill -KILL "${pid[b]}"
wait "${pid[b]}" 2>/dev/null
unset 'pid[b]'
sleep "$phase"
start_host b "$port_b"
sleep "$phase"

touch "$work/stop"
for n in $(seq "$clients"); do
  for _ in $(seq 150); do [ -e "$work/client-$n.done" ] && break; sleep 0.1; done
done
total=0
for n in $(seq "$clients"); do
  if [ ! -e "$work/client-$n.done" ]; then
    fail "client $n did not finish"
    continue
  fi
  read -r requests count <"$work/client-$n.done"
  total=$((total + requests))
  ((count > 0)) || fail "client $n never counted"
  if [ -e "$work/client-$n.fail" ]; then
    fail "client $n: $(wc -l <"$work/client-$n.fail") bad answers, first: $(head -1 "$work/client-$n.fail")"
  fi
done
echo "farm: $total requests through nginx from $clients clients, one host stopped and one killed under load"
finish a b nginx
