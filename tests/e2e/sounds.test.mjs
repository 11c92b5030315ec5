// The sounds' engine in the real program: running, it costs the page about
// as much as everything else a scan does at a worker's pace, so it rests
// between codes; the next code's first key starts it again, so the sound the
// code asks for at its Enter does not wait for the sound server.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { startService } from '../../testing/service/index.js'
import { typeCode } from './lib/wedge.mjs'
import { CUP, cupOrder, openDocument, prepareHome, startProgram, stopProgram } from './lib/keptProgram.mjs'

// The engine the workplace makes, every state it took (however briefly:
// woken by a key, it rests again a moment later), and its state each time a
// sound starts.
const WATCH_ENGINE = `const Engine = AudioContext
  window.__engines = []
  window.__engineStates = []
  window.__soundStates = []
  window.AudioContext = class extends Engine {
    constructor(...args) {
      super(...args)
      window.__engines.push(this)
      this.addEventListener('statechange', () => window.__engineStates.push(this.state))
    }
  }
  const start = AudioBufferSourceNode.prototype.start
  AudioBufferSourceNode.prototype.start = function (...args) {
    window.__soundStates.push(this.context.state)
    return start.apply(this, args)
  }`
const engineIs = (state) => `return window.__engines[0]?.state === '${state}'`
const COUNT = `return document.querySelector('[data-test="focused-count"], [data-test="row-count"]')?.innerText`

describe('the sounds in the program', () => {
  let service

  before(async () => {
    service = await startService({ port: 0 })
    service.setFixtures(cupOrder(3))
  })
  after(async () => {
    await service?.close()
  })

  it(
    "rest between codes, and a code's first key starts them before its Enter",
    { timeout: 300000 },
    async () => {
      // The default mode takes a code at its Enter only, however long the keys before it pause.
      const home = prepareHome(service, { scannerMode: null })
      let driver
      try {
        driver = await startProgram(home)
        await driver.execute(WATCH_ENGINE)
        await openDocument(driver, 'o1')

        typeCode(CUP)
        await driver.waitFor(`${COUNT} === '1/3'`)
        await driver.waitFor(engineIs('suspended'))
        await driver.execute(`window.__engineStates = []`)

        execFileSync('xdotool', ['type', '--delay', '5', '--', CUP.slice(0, 2)])
        await driver.waitFor(`return window.__engineStates.includes('running')`)
        execFileSync('xdotool', ['type', '--delay', '5', '--', `${CUP.slice(2)}\r`])
        await driver.waitFor(`${COUNT} === '2/3'`)

        assert.deepEqual(await driver.execute(`return window.__soundStates`), ['running', 'running'])
      } finally {
        await stopProgram(driver)
        await home.remove()
      }
    },
  )
})
