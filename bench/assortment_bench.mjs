// The on-device assortment copy in Chromium against the stand-in: a full
// download of 100,000 goods, then lookups in a copy of 300,000 goods
// (barcodes as printed, with a leading zero, inside marking codes, and
// codes nobody has), each timed alone.
import { startHarness } from '../web/e2e/support/harness.mjs'

const GOAL_SYNC_S = 30
const GOAL_P95_MS = 1
const LOOKUPS = 20000
const GS = '\u001d'

// The stand-in's made-up goods: number n has the barcode 46 and n in eleven digits.
const barcodeOf = (n) => `46${String(n).padStart(11, '0')}`

function lookupCodes(count, goods) {
  const codes = []
  for (let i = 0; i < LOOKUPS; i++) {
    const n = 1 + ((i * 7919) % goods)
    const barcode = barcodeOf(n)
    switch (i % 4) {
      case 0:
        codes.push(barcode)
        break
      case 1:
        codes.push(`0${barcode}`)
        break
      case 2:
        codes.push(`010${barcode}21S${String(i).padStart(12, '0')}${GS}93abcd`)
        break
      default:
        codes.push(`99${String(i).padStart(11, '0')}`)
    }
  }
  return codes.slice(0, count)
}

const h = await startHarness({ fixtures: ['assortment-bench'] })
try {
  const { page } = await h.open({ path: '/fixtures/assortment-bench/index.html' })
  await page.waitForFunction(() => typeof globalThis.runSyncBench === 'function')
  await page.evaluate(
    ([url, token]) => globalThis.connectBench(url, token),
    [h.service.url, h.service.issueToken({ sub: 'bench' })],
  )
  h.service.assortmentSync({ generate: { count: 100000, prefix: 'g' } })
  const first = await page.evaluate(() => globalThis.runSyncBench(true))
  if (first.error) throw new Error(`download failed: ${first.error}`)
  console.log(
    `full download of ${first.count} goods: ${first.seconds.toFixed(1)} s (goal: under ${GOAL_SYNC_S} s)`,
  )
  h.service.assortmentSync({ generate: { count: 300000, prefix: 'g' } })
  const bigger = await page.evaluate(() => globalThis.runSyncBench(true))
  if (bigger.error) throw new Error(`download failed: ${bigger.error}`)
  console.log(`full download of ${bigger.count} goods: ${bigger.seconds.toFixed(1)} s`)
  const r = await page.evaluate((codes) => globalThis.runLookupBench(codes), lookupCodes(LOOKUPS, 300000))
  console.log(
    `lookup in ${bigger.count} goods (${LOOKUPS} codes, ${r.found} found): p50 ${r.p50.toFixed(3)} ms, p95 ${r.p95.toFixed(3)} ms, max ${r.max.toFixed(2)} ms (goal: p95 under ${GOAL_P95_MS} ms)`,
  )
} finally {
  await h.close()
}
