#!/usr/bin/env bash
# Benchmarks, kept apart from the timed test suite.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
for b in "$build"/bench/*_bench; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
if [[ -f bench/host_bench.mjs ]]; then
  echo "== program start-up and serving"
  xvfb-run -a -s "-screen 0 1280x1024x24" node bench/host_bench.mjs "$build"
fi
echo "== document list filtering and sorting (Chromium)"
node bench/list_bench.mjs
