#!/usr/bin/env bash
# Installs the Debian packages and locales the project needs. Idempotent and quiet when everything is present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  nlohmann-json3-dev duktape-dev
  libhowardhinnant-date-dev libicu-dev libcurl4-openssl-dev
  locales tzdata
  libboost1.81-dev libhiredis-dev libpcre2-dev libjemalloc2
  chromium wrk nginx-light curl redis-server python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# Node.js (with npm) may come from Debian or from another vendor's package; only ask for it when absent.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Locales the tests pin. Generated only when absent.
need_locale() { locale -a 2>/dev/null | grep -qix "$(echo "$1" | sed 's/UTF-8/utf8/')" || return 0; return 1; }
for spec in fr_FR.UTF-8 de_DE.UTF-8 sv_SE.UTF-8 en_US.UTF-8; do
  if need_locale "$spec"; then
    name=${spec%.UTF-8}
    echo "install-deps: generating locale $spec"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" localedef -i "$name" -f UTF-8 "$spec"
  fi
done
