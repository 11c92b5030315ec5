#!/usr/bin/env bash
# Builds web/dist for embedding; installs the locked packages first when the
# lock file is newer than what node_modules holds.
set -euo pipefail
cd "$(dirname "$0")/../web"
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
# Type checking runs with the tests; the bundle needs only Vite.
npx vite build --logLevel warn
