// The workplace's scan path in Chromium: time per scan on documents of
// 1,000 to 10,000 positions with 0 and 5,000 marks already scanned, the
// save of the progress that follows each burst of scans, and the page's
// memory with a 5,000-position document open in the real application.
import { startHarness } from '../web/e2e/support/harness.mjs'

async function heapMb(page) {
  const cdp = await page.context().newCDPSession(page)
  await cdp.send('HeapProfiler.collectGarbage')
  await cdp.send('Performance.enable')
  const { metrics } = await cdp.send('Performance.getMetrics')
  return metrics.find((m) => m.name === 'JSHeapUsedSize').value / 2 ** 20
}

async function documentMemory(h) {
  const positions = Array.from({ length: 5000 }, (_, i) => ({
    id: `p${i}`,
    name: `Товар ${i} с длинным названием, как в каталоге`,
    code: `C${i}`,
    article: `A-${i}`,
    barcodes: [String(4600000000000 + i)],
    quantity: 1 + (i % 5),
    imageUrl: `https://img.example/${i}.jpg`,
  }))
  h.service.setFixtures({
    pageSize: 1000,
    documentLists: { order: [{ id: 'big', type: 'order', number: '1', status: 'pending' }] },
    documents: { big: positions },
  })
  const token = h.service.issueToken({ sub: 'bench' })
  const { page } = await h.open({ stores: { 'credentials.dat': { device_jwt: token } } })
  await page.waitForFunction(() => location.hash === '#/menu')
  await page.locator('[data-type="order"]').click()
  await page.locator('[data-test="doc-card"]').first().waitFor()
  const before = await heapMb(page)
  await page.locator('[data-test="doc-card"]').first().click()
  await page.waitForFunction(() =>
    document.querySelector('[data-test="progress-line"]')?.textContent?.includes('из 5000'),
  )
  await page.locator('[data-test="tab-list"]').click()
  await page.waitForTimeout(500)
  const open = await heapMb(page)
  console.log(
    `page memory (JS heap) with a 5,000-position document open: ${open.toFixed(1)} MiB (the list before opening it: ${before.toFixed(1)} MiB)`,
  )
}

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
  await documentMemory(h)
} finally {
  await h.close()
}
