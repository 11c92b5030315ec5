#!/usr/bin/env node
// Sets or reads one of the page's localStorage keys in the program's own
// data folder, for switches the program has no screen for (the demo's
// vn_demo_roles). The program has no developer tools: this starts it once
// under WebKitWebDriver, in its automation mode, on the current display.
//
//   node scripts/page-storage.mjs get KEY
//   node scripts/page-storage.mjs set KEY VALUE
//   node scripts/page-storage.mjs remove KEY
//
// Close the running program first: a second start hands over to it.
import { Driver, sleep } from '../tests/e2e/lib/webdriver.mjs'

const [verb, key, value] = process.argv.slice(2)
const scripts = {
  get: 'return localStorage.getItem(arguments[0])',
  set: 'localStorage.setItem(arguments[0], arguments[1]); return localStorage.getItem(arguments[0])',
  remove: 'localStorage.removeItem(arguments[0]); return null',
}
if (!scripts[verb] || !key || (verb === 'set' && value === undefined)) {
  console.error('usage: page-storage.mjs get KEY | set KEY VALUE | remove KEY')
  process.exit(2)
}

const driver = await Driver.start(process.env)
try {
  await driver.newSession()
  await driver.waitFor('return document.readyState === "complete" && !!document.querySelector("#app")', 30000)
  console.log(await driver.execute(scripts[verb], [key, value]))
  // The engine writes localStorage to disk in delayed batches.
  if (verb !== 'get') await sleep(3000)
} finally {
  await driver.stop()
}
