#!/usr/bin/env bash
# Benchmarks, kept apart from the timed test suite.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
# A display that, like a desktop session's, stays up when its last client
# goes: a program restarted right after a kill must find it.
xvfb=(xvfb-run -a -s "-noreset -screen 0 1280x1024x24")
for b in "$build"/bench/*_bench; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
if [[ -f bench/host_bench.mjs ]]; then
  echo "== program start-up and serving"
  "${xvfb[@]}" node bench/host_bench.mjs "$build"
fi
echo "== the program beside MiniBrowser: idle CPU, scan to frame, memory of a large document, cold start"
VARNOKET_BIN="$build/varnoket" "${xvfb[@]}" node bench/program_bench.mjs
echo "== bytes across the page bridge"
VARNOKET_BIN="$build/varnoket" "${xvfb[@]}" node bench/bridge_bench.mjs
echo "== document list filtering and sorting (Chromium)"
node bench/list_bench.mjs
echo "== workplace scan path and memory (Chromium)"
node bench/workplace_bench.mjs
echo "== on-device assortment copy: download and lookups (Chromium)"
node bench/assortment_bench.mjs
echo "== faults on the road of a finished document: 100 finishes in Chromium per seed, each cut by a kill or a drop (some with the answer lost), a kill while the queue sends it again, a second kill before the restart's send, a cut between pages or a page never answered"
for seed in 184924350 271828182 314159265 577215664 161803398 357310384; do
  (cd web && FAULT_SEED=$seed node --test e2e/completionFaults.test.mjs 2>&1 | grep -E "seed $seed[:,] |^not ok" || true) &
done
wait
echo "== faults on the road of a finished document: 100 finishes in the program, each cut by a kill, a drop, a withheld answer, a kill while the queue sends it again, a second kill before the restart's send, a cut between pages or a page never answered"
VARNOKET_BIN="$build/varnoket" "${xvfb[@]}" node bench/delivery_faults.mjs 100
echo "== finishing a 5,000-item document against the stand-in at 20 ms a message"
(cd web && npx vitest bench --run bench/completion)
echo "== a reply over the size bound: how soon its request fails"
(cd web && npx vitest bench --run bench/refusal 2>&1 | grep -a "refused in")
# The program's tests note these figures as they go; here they are read
# beside their goals, the cases asserting what happened as in the suite.
e2e_figures() {
  VARNOKET_BIN="$build/varnoket" "${xvfb[@]}" node --test --test-force-exit "$@" 2>&1 |
    grep -aE "bench: |^not ok" | sed 's/^ *# bench: /  /' || true
}
echo "== the page's answer after each hostile reply of the service, in the program"
e2e_figures tests/e2e/channel_bounds.test.mjs
echo "== recovery: a page that stopped answering, a killed web process"
e2e_figures --test-name-pattern="busy for good" tests/e2e/unanswered_page.test.mjs
e2e_figures --test-name-pattern="a killed web process" tests/e2e/page_process.test.mjs
