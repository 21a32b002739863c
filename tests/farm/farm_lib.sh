# What the farm tests share, sourced by each: a work folder removed at exit with every process the
# test started, free loopback ports, waiting for a listener, a redis-server and page hosts on it.
# The sourcing script sets `tavrelle` (the program) and `site` (the site root the hosts serve).

skip() { echo "farm test skipped: $1"; exit 77; }
redis_server=$(command -v redis-server || true)
[ -n "$redis_server" ] || skip "redis-server is not installed (scripts/install-deps.sh installs it)"
command -v curl >/dev/null || skip "curl is not installed"

work=$(mktemp -d /tmp/tavrelle-farm-XXXXXX)
declare -A pid
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

stop_all() {
  touch "$work/stop"
  for name in "${!pid[@]}"; do kill -KILL "${pid[$name]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap stop_all EXIT

# A port nothing listens on, below the range the kernel hands out to outgoing connections (a host
# restarted on its port must not find it taken by one of nginx's or the clients' connections).
read -r ephemeral_low _ </proc/sys/net/ipv4/ip_local_port_range
used_ports=" "
free_port() {
  local p
  while :; do
    p=$((10000 + RANDOM % (ephemeral_low - 10000)))
    [[ $used_ports == *" $p "* ]] && continue
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      used_ports+="$p "
      echo "$p"
      return
    fi
  done
}

wait_port() {  # PORT NAME: up to 10 s for something to listen
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "$2 did not start listening on $1"
  cat "$work/$2.log" 2>/dev/null
  exit 1
}

start_redis() {  # sets redis_port
  redis_port=$(free_port)
  "$redis_server" --bind 127.0.0.1 --port "$redis_port" --save "" --appendonly no --loglevel warning \
    >"$work/redis.log" 2>&1 &
  pid[redis]=$!
  wait_port "$redis_port" redis
}

start_host() {  # NAME PORT: a page host of `site` on the shared store
  "$tavrelle" serve --root "$site" --listen "127.0.0.1:$2" --threads 8 --trusted-proxy 127.0.0.1 \
    --session-store "redis://127.0.0.1:$redis_port/0" >>"$work/$1.log" 2>&1 &
  pid[$1]=$!
  wait_port "$2" "$1"
}

get() { curl -s --max-time 10 "$@"; }

finish() {  # NAME...: the verdict, with the tail of the named logs when something failed
  if ((failures)); then
    for f in "$@"; do [ -s "$work/$f.log" ] && { echo "--- $f.log"; tail -20 "$work/$f.log"; }; done
    echo "0 passed, 1 failed"
    exit 1
  fi
  echo "1 passed, 0 failed"
  exit 0
}
