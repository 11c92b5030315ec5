#!/usr/bin/env bash
# Every test layer: formatting and lint (the web app's folders import each
# other in no loop), C++ units and real tools (CTest: private cupsd, stand-in
# CryptoPro tools, the real program under Xvfb), the web application's type
# check and units (Vitest).
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."

echo "== formatting and lint"
git ls-files -co --exclude-standard '*.cpp' '*.hpp' | grep -v '^build' | xargs clang-format --dry-run -Werror
(cd web && npx prettier --check . >/dev/null && npx eslint . && npx vue-tsc --noEmit)
node scripts/folder-ties.mjs
npx --prefix web prettier --config web/.prettierrc.json --check testing/service tests/e2e bench/*.mjs >/dev/null

echo "== C++ units, real tools and the program under Xvfb (CTest)"
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --timeout 600

echo "== web units (Vitest)"
(cd web && npx vitest run)

echo "== web end to end (headless Chromium against the built page and the stand-in service)"
(cd web && node --test --test-concurrency=4 e2e/)
