#!/usr/bin/env bash
# Configures and builds the project into build/ (or $TAVRELLE_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVRELLE_BUILD_DIR:-$root/build}
jobs=${TAVRELLE_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j "$jobs"
