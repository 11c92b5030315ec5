#!/usr/bin/env bash
# Every test layer: formatting and lint (the web app's folders import each
# other in no loop), C++ units and real tools (CTest: private cupsd, stand-in
# CryptoPro tools, the real program under Xvfb), the web application's type
# check and units (Vitest), and the page in headless Chromium; the page's
# layers run beside CTest.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."

echo "== formatting and lint"
git ls-files -co --exclude-standard '*.cpp' '*.hpp' | grep -v '^build' | xargs clang-format --dry-run -Werror
(cd web && npx prettier --check . >/dev/null && npx eslint . && npx vue-tsc --noEmit)
node scripts/folder-ties.mjs
node --test scripts/folder-ties.test.mjs
npx --prefix web prettier --config web/.prettierrc.json --check testing/service tests/e2e bench/*.mjs >/dev/null

# The page's own layers (Vitest, then Chromium against the built page) need
# nothing of CTest's, so they run beside it; their output follows CTest's.
web_log=$(mktemp)
trap 'rm -f "$web_log"' EXIT
# Chromium runs even after a Vitest failure, so one run names every fault.
(
  status=0
  echo "== web units (Vitest)"
  (cd web && npx vitest run) || status=$?
  echo "== web end to end (headless Chromium against the built page and the stand-in service)"
  (cd web && node --test --test-concurrency=4 e2e/) || status=$?
  exit "$status"
) >"$web_log" 2>&1 &
web_layers=$!

echo "== C++ units, real tools and the program under Xvfb (CTest)"
ctest_status=0
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --timeout 600 || ctest_status=$?

web_status=0
wait "$web_layers" || web_status=$?
cat "$web_log"
if ((ctest_status != 0 || web_status != 0)); then
  echo "failed: CTest status $ctest_status, web layers status $web_status" >&2
  exit 1
fi
