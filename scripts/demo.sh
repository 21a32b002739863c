#!/usr/bin/env bash
# Installs what is needed, builds, and starts the demo site on 127.0.0.1:8080 in the background.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
listen=${TAVRELLE_LISTEN:-127.0.0.1:8080}

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

log="$root/build/demo.log"
pidfile="$root/build/demo.pid"
if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
  kill "$(cat "$pidfile")" && sleep 0.5
fi
nohup "$root/build/bin/tavrelle" serve --root "$root/examples/site" --listen "$listen" >"$log" 2>&1 &
echo $! >"$pidfile"

for _ in $(seq 1 50); do
  if curl -fsS -o /dev/null "http://$listen/"; then
    echo "The demo site is running at http://$listen/ (pid $(cat "$pidfile"), log $log)."
    echo "Stop it with: kill $(cat "$pidfile")"
    exit 0
  fi
  sleep 0.2
done
echo "The demo site did not start; see $log:" >&2
tail -n 20 "$log" >&2
exit 1
