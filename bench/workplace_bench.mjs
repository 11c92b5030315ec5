// The workplace's scan path in Chromium: time per scan on documents of
// 1,000 to 10,000 positions with 0 and 5,000 marks already scanned, and the
// save of the progress that follows each burst of scans.
import { startHarness } from '../web/e2e/support/harness.mjs'

const GOAL_P95_MS = 2
const h = await startHarness({ fixtures: ['workplace-bench'] })
try {
  const { page } = await h.open({ path: '/fixtures/workplace-bench/index.html' })
  await page.waitForFunction(() => typeof globalThis.runScanBench === 'function')
  for (const size of [1000, 5000, 10000]) {
    for (const marks of [0, 5000]) {
      const r = await page.evaluate(([s, m]) => globalThis.runScanBench(s, m), [size, marks])
      const goal = size === 5000 && marks === 5000 ? ` (goal: p95 at most ${GOAL_P95_MS} ms)` : ''
      console.log(
        `handleScan ${size} positions, ${marks} marks: p50 ${r.p50.toFixed(3)} ms, p95 ${r.p95.toFixed(3)} ms, max ${r.max.toFixed(2)} ms${goal}; progress save ${r.save.toFixed(1)} ms`,
      )
    }
  }
} finally {
  await h.close()
}
