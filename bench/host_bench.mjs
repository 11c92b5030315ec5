// Cold start of the real program: from launching it to the page's first
// paint, over a few runs, each in a fresh home folder.
import { Driver, privateHome } from '../tests/e2e/lib/webdriver.mjs'

const RUNS = 5
const results = []
for (let i = 0; i < RUNS; i++) {
  const home = privateHome()
  const driver = await Driver.start(home.env)
  try {
    const t0 = Date.now()
    await driver.newSession()
    const paint = await driver.waitFor(
      `const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-paint' || e.name === 'first-contentful-paint');
       return p ? performance.timeOrigin + p.startTime : 0`,
      30000,
    )
    results.push(paint - t0)
  } finally {
    await driver.stop()
    home.remove()
  }
}
results.sort((a, b) => a - b)
const median = results[Math.floor(results.length / 2)]
console.log(
  `cold start to first paint: median ${median.toFixed(0)} ms over ${RUNS} runs (${results.map((r) => r.toFixed(0)).join(', ')})`,
)
