#!/usr/bin/env bash
# Instructions per call of each single line of services_benchmark, under callgrind: the inclusive
# count of the benchmark's function divided by the calls it made to the function measured
# (try_parse_date, strptime_l, format_date_value, strftime_l), so the loop and the result's
# destruction count, as in the wall-clock figures. Steadier than time on a shared machine.
# Usage: bench/services/instructions_per_call.sh [FILTER]   (a part of the line's name, e.g. Format)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TAVRELLE_BUILD_DIR:-$root/build}
filter=${1:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lines="Parse_Numeric_Ours:try_parse_date Parse_Numeric_Strptime:strptime_l
Parse_MonthNames_Ours:try_parse_date Parse_MonthNames_Strptime:strptime_l
Parse_French_Ours:try_parse_date Parse_French_Strptime:strptime_l
Format_Names_Ours:format_date_value Format_Names_Strftime:strftime_l
Format_Numeric_Ours:format_date_value Format_Numeric_Strftime:strftime_l
Format_GeneralDate_Ours:format_date_value Format_GeneralDate_Strftime:strftime_l
Format_French_Ours:format_date_value Format_French_Strftime:strftime_l"

for entry in $lines; do
  name=${entry%%:*}
  callee=${entry##*:}
  [[ -n $filter && $name != *$filter* ]] && continue
  # Long enough that the first call (which makes the pattern's program) does not show.
  valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" "$build/bin/services_benchmark" \
    --benchmark_filter="BM_${name}\$" --benchmark_min_time=0.1 >/dev/null 2>&1
  python3 - "$work/$name.out" "BM_$name" "$callee" "$name" <<'PY'
import re, sys
path, caller_key, callee_key, name = sys.argv[1:]
names, fn, target = {}, "", None
calls = {caller_key: 0, callee_key: 0}
cost = {caller_key: 0, callee_key: 0}
def resolve(ref):
    m = re.match(r"\((\d+)\)(?: (.*))?", ref)
    if not m:
        return ref
    if m.group(2) is not None:
        names[m.group(1)] = m.group(2)
    return names.get(m.group(1), "")
with open(path) as f:
    for line in f:
        if line.startswith("fn="):
            fn = resolve(line[3:].strip())
        elif line.startswith("cfn="):
            target = resolve(line[4:].strip())
        elif line.startswith("calls="):
            pending = int(line[6:].split()[0])
            cost_line = next(f).split()
            for key in calls:
                if key in target and key not in fn:  # calls from outside, not recursion
                    calls[key] += pending
                    cost[key] += int(cost_line[-1])
if not calls[callee_key]:
    sys.exit(f"{name}: no calls of {callee_key} found")
print(f"{name:32s} {cost[caller_key] / calls[callee_key]:8.1f}")
PY
done
