#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, skipping
# whatever is already there so that repeated `make` calls stay quick.
set -euo pipefail
cd "$(dirname "$0")/.."

# One list per area under scripts/packages/, so areas add what they need
# without touching each other's lines.
mapfile -t packages < <(cat scripts/packages/*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
# Node 20 with npm 11 comes with the machine image; Debian's older npm is
# only a fallback for machines without it.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # Recommended packages come too: the virtual display wants its fonts, the
  # web view its media and TLS modules.
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi

npm_ci() {
  local dir=$1
  [[ -f "$dir/package-lock.json" ]] || return 0
  if [[ ! -f "$dir/node_modules/.package-lock.json" || "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}
npm_ci web
npm_ci testing/service
