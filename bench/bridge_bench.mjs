// Bytes across the page bridge in the real program: print_bytes with a label
// of 100 KiB and of 5 MiB as the page sends them (a JSON-style array of byte
// values), from the call to its answer. The printer does not exist, so the
// host decodes the bytes, hands them to lp and answers lp's refusal.
import { Driver, privateHome } from '../tests/e2e/lib/webdriver.mjs'

const RUNS = 5
const GOAL_MS = { [5 * 1024 * 1024]: 500 }
const home = privateHome()
const driver = await Driver.start(home.env)
try {
  await driver.newSession()
  await driver.waitFor('return document.readyState === "complete"')
  for (const size of [100 * 1024, 5 * 1024 * 1024]) {
    const times = []
    for (let i = 0; i < RUNS; i++) {
      const r = await driver.executeAsync(`
        const data = Array.from({ length: ${size} }, (_, i) => (i * 37) & 255)
        const t0 = performance.now()
        await window.webkit.messageHandlers.varnoket
          .postMessage({ cmd: 'print_bytes', args: { data, printerName: 'VarnoketBenchMissing' } })
          .catch(() => {})
        return performance.now() - t0`)
      times.push(r.ok)
    }
    times.sort((a, b) => a - b)
    const median = times[Math.floor(RUNS / 2)]
    const goal = GOAL_MS[size] ? ` (goal: under ${GOAL_MS[size]} ms)` : ''
    console.log(
      `print_bytes round trip, ${size / 1024} KiB: median ${median.toFixed(0)} ms over ${RUNS} runs${goal} ` +
        `[${times.map((t) => t.toFixed(0)).join(', ')}]`,
    )
  }
} finally {
  await driver.stop()
  await home.remove()
}
