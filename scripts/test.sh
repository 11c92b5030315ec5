#!/usr/bin/env bash
# Every test layer: formatting and lint (the web app's folders import each
# other in no loop), C++ units and real tools (CTest: private cupsd, stand-in
# CryptoPro tools, the real program under Xvfb), the web application's type
# check and units (Vitest), and the page in headless Chromium; the page's
# layers run beside CTest.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."

# Each layer's time, printed at the end, so that a slow layer shows.
times=$(mktemp)
web_log=$(mktemp)
ctest_log=$(mktemp)
trap 'rm -f "$times" "$web_log" "$ctest_log"' EXIT
started=$(date +%s)
took() { echo "$1: $(($(date +%s) - $2)) s" >>"$times"; }

echo "== formatting and lint"
since=$(date +%s)
git ls-files -co --exclude-standard '*.cpp' '*.hpp' | grep -v '^build' | xargs clang-format --dry-run -Werror
(cd web && npx prettier --check . >/dev/null && npx eslint . && npx vue-tsc --noEmit)
node scripts/folder-ties.mjs
node --test scripts/folder-ties.test.mjs
npx --prefix web prettier --config web/.prettierrc.json --check testing/service tests/e2e bench/*.mjs >/dev/null
took "formatting and lint" "$since"

# The page's own layers (Vitest, then Chromium against the built page) need
# nothing of CTest's, so they run beside it; their output follows CTest's.
# Chromium runs even after a Vitest failure, so one run names every fault.
(
  status=0
  echo "== web units (Vitest)"
  since=$(date +%s)
  (cd web && npx vitest run) || status=$?
  took "web units (Vitest, beside CTest)" "$since"
  echo "== web end to end (headless Chromium against the built page and the stand-in service)"
  since=$(date +%s)
  (cd web && node --test --test-concurrency=4 e2e/) || status=$?
  took "web end to end (Chromium, beside CTest)" "$since"
  exit "$status"
) >"$web_log" 2>&1 &
web_layers=$!

echo "== C++ units, real tools and the program under Xvfb (CTest)"
since=$(date +%s)
ctest_status=0
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --timeout 600 2>&1 | tee "$ctest_log" || ctest_status=$?
took "CTest" "$since"

web_status=0
wait "$web_layers" || web_status=$?
cat "$web_log"
echo "== time per layer (load now: $(cut -d' ' -f1-3 /proc/loadavg))"
cat "$times"
echo "all: $(($(date +%s) - started)) s"
if ((ctest_status != 0 || web_status != 0)); then
  # A failure's details are far above; its name belongs where a reader of
  # the log's tail looks first.
  echo "== failed cases"
  sed -n '/The following tests FAILED/,$p' "$ctest_log" | grep -E '^[[:space:]]+[0-9]+ - ' || true
  sed 's/\x1b\[[0-9;]*m//g' "$web_log" | grep -E '^ *(not ok [0-9]+|FAIL ) |Unhandled (Error|Rejection)|This error originated in|The latest test that might' || true
  echo "failed: CTest status $ctest_status, web layers status $web_status" >&2
  exit 1
fi
