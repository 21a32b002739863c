#!/usr/bin/env bash
# Instructions per request of `tavrelle serve` under callgrind, for pages of the demo site: the server
# runs with one worker and one event loop, a client sends N requests on one kept connection, and the
# figure is the difference of two runs (FEW and MANY requests) over the requests between them, so that
# the start, the first compilation of each page and the stop drop out. Every thread counts: reading,
# the worker's page, the answer and the allocator. Deterministic, unlike a rate on a shared machine.
# Loopback only; the server it starts is stopped at the end. Not part of ctest.
#
#   bench/web/instructions_per_request.sh [PAGE...]     (default: calendar.asp vb/calendar.asp
#                                                       toolbox.asp empty.asp; TAVRELLE_BIN overrides
#                                                       build/bin/tavrelle; FEW and MANY, 100 and 800:
#                                                       below 1000, the requests one connection takes)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
program=${TAVRELLE_BIN:-$root/build/bin/tavrelle}
few=${FEW:-100}
many=${MANY:-800}
[ $# -gt 0 ] || set -- calendar.asp vb/calendar.asp toolbox.asp empty.asp
for tool in valgrind python3; do
  command -v "$tool" >/dev/null || { echo "instructions_per_request.sh: $tool is needed" >&2; exit 2; }
done
[ -x "$program" ] || { echo "instructions_per_request.sh: $program not found (build first)" >&2; exit 2; }

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$root/examples/site" "$work/site"
: >"$work/site/empty.asp"

# The total instructions of a server that answered `count` requests for `page`.
instructions() {
  local page=$1 count=$2 port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
  LC_ALL=C TZ=UTC TAVRELLE_REGISTRY="$work/registry.reg" valgrind --tool=callgrind --callgrind-out-file="$work/out" \
    "$program" serve --root "$work/site" --listen "127.0.0.1:$port" --threads 1 --io-threads 1 >"$work/serve.log" 2>&1 &
  server_pid=$!
  python3 - "$port" "$page" "$count" <<'EOF'
import re, socket, sys, time
port, page, count = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
for _ in range(1200):  # a server under valgrind on a busy machine may take a while to listen
    try:
        s = socket.create_connection(("127.0.0.1", port))
        break
    except OSError:
        time.sleep(0.1)
request = ("GET /%s HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: instructions\r\nAccept: */*\r\n\r\n" % page).encode()
for _ in range(count):
    s.sendall(request)
    data = b""
    while b"\r\n\r\n" not in data:
        data += s.recv(65536)
    head, body = data.split(b"\r\n\r\n", 1)
    length = int(re.search(rb"(?i)content-length: *(\d+)", head).group(1))
    while len(body) < length:
        body += s.recv(65536)
EOF
  kill -INT "$server_pid"
  wait "$server_pid" || true
  server_pid=""
  awk '/^summary:/ { print $2 }' "$work/out"
}

[ "$many" -gt "$few" ] && [ "$many" -lt 1000 ] || { echo "instructions_per_request.sh: FEW < MANY < 1000" >&2; exit 2; }
for page in "$@"; do
  a=$(instructions "$page" "$few")
  b=$(instructions "$page" "$many")
  printf '%-18s %10d instructions per request\n' "$page" $(((b - a) / (many - few)))
done
