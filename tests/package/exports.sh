#!/usr/bin/env bash
# The dynamic symbols of the two libraries: the component library exports its four entry points and
# its resources and nothing else; the runtime exports only its own namespace (its API and the type
# data of its classes), never a standard-library instantiation or a C symbol of a helper.
set -euo pipefail
component=$1
runtime=$2
failed=0

expected=$(printf '%s\n' DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer ModuleResources)
got=$(nm -D --defined-only "$component" | awk '{print $3}' | sort)
if [ "$got" != "$expected" ]; then
  echo "$(basename "$component") exports:"
  diff <(echo "$expected") <(echo "$got") | sed -n 's/^[<>]/&/p' | sed 's/^</  missing:/; s/^>/  extra:  /'
  failed=1
fi

stray=$(nm -DC --defined-only "$runtime" | cut -d' ' -f3- |
        grep -vE '^((typeinfo|typeinfo name|vtable) for )?tavrelle::' || true)
if [ -n "$stray" ]; then
  echo "$(basename "$runtime") exports symbols outside its API:"
  echo "$stray" | sed 's/^/  /'
  failed=1
fi
((failed == 0)) && echo "exports: $(wc -l <<<"$got") in the component library, $(nm -D --defined-only "$runtime" | wc -l) in the runtime"
exit "$failed"
