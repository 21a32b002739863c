#!/usr/bin/env bash
# Sessions that time out in a farm: two `tavrelle serve` on one redis-server, both sweeping the
# store for sessions whose time ran out. Sessions with a Timeout of one minute are started on both
# hosts, with one of twenty minutes beside them; then their minute is made to pass by moving their
# deadlines in the store into the past, and the hosts race to end them. Session_OnEnd (VBScript, in
# global.asa) must run exactly once for each, and never for the session still in its time.
#
# Usage: expiry_test.sh TAVRELLE
# Exit status: 0 passed, 1 failed, 77 skipped (redis-server or redis-cli missing).
set -uo pipefail

tavrelle=$1
here=$(cd "$(dirname "$0")" && pwd)
site=$here/expiry_site
sessions=12
# shellcheck source=farm_lib.sh
. "$here/farm_lib.sh"
command -v redis-cli >/dev/null || skip "redis-cli is not installed (it comes with redis-server)"

start_redis
port_a=$(free_port)
port_b=$(free_port)
start_host a "$port_a"
start_host b "$port_b"
redis() { redis-cli -h 127.0.0.1 -p "$redis_port" "$@"; }
host_url() { (($1 % 2)) && echo "http://127.0.0.1:$port_a" || echo "http://127.0.0.1:$port_b"; }

for n in $(seq "$sessions"); do
  [ "$(get -c "$work/jar-$n" "$(host_url "$n")/start.asp?minutes=1&name=s$n")" = "s$n" ] || fail "session s$n did not start"
done
get -c "$work/jar-keep" "http://127.0.0.1:$port_a/start.asp?minutes=20&name=keep" >/dev/null

ends=$(get "http://127.0.0.1:$port_b/ends.asp")
[ "$ends" = "|" ] || fail "sessions ended before their time: '$ends'"

# The minute passes: every deadline within the next two minutes moves into the past.
soon=$(($(date +%s%3N) + 120000))
moved=0
for id in $(redis ZRANGEBYSCORE tavrelle:expiry -inf "$soon"); do
  redis ZADD tavrelle:expiry XX 1 "$id" >/dev/null
  moved=$((moved + 1))
done
[ "$moved" = "$sessions" ] || fail "$moved sessions had a deadline within two minutes, not $sessions"

for _ in $(seq 100); do
  ends=$(get "http://127.0.0.1:$port_a/ends.asp")
  [ "${ends%%|*}" = "$sessions" ] && break
  sleep 0.1
done
sleep 2  # both hosts sweep again: a second end would show now
ends=$(get "http://127.0.0.1:$port_a/ends.asp")
[ "${ends%%|*}" = "$sessions" ] || fail "Session_OnEnd ran ${ends%%|*} times for $sessions sessions"
names=$(tr ' ' '\n' <<<"${ends#*|}" | sed '/^$/d' | sort)
[ "$names" = "$(seq "$sessions" | sed 's/^/s/' | sort)" ] || fail "the ended sessions: ${ends#*|}"

# An ended session's cookie starts a new, empty one; the session still in its time is kept.
[ -z "$(get -b "$work/jar-1" "http://127.0.0.1:$port_b/name.asp")" ] || fail "an ended session came back"
keep=$(get -b "$work/jar-keep" "http://127.0.0.1:$port_b/name.asp")
[ "$keep" = keep ] || fail "the session of twenty minutes was lost: '$keep'"

echo "farm expiry: $sessions sessions ended by two hosts, each once"
finish a b
