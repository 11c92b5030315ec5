import { afterEach, describe, expect, it } from 'vitest'
import { rootTarget } from './rootGuard'
import {
  clearConsoleEntries,
  consoleEntries,
  entriesAsText,
  formatConsoleArgs,
  recordConsoleEntry,
} from './consoleTap'
import { pinFromLink } from './deepLinks'
import { staleTimeText } from './staleTime'
import { createTapCounter } from './tapCounter'

describe('guard of "/"', () => {
  it.each([
    [true, true, false, '/menu'],
    [true, false, true, '/quick-login'],
    [false, true, true, '/quick-login'],
    [false, true, false, '/device-auth'],
  ])(
    'device %s, worker %s, accounts %s -> %s',
    (deviceAuthorized, workerAuthorized, hasSavedAccounts, route) => {
      expect(rootTarget({ deviceAuthorized, workerAuthorized, hasSavedAccounts })).toBe(route)
    },
  )
})

describe('taps on the logo', () => {
  function run(times: number[]): number {
    let toggles = 0
    let t = 0
    const tap = createTapCounter(
      () => toggles++,
      () => t,
    )
    for (const at of times) {
      t = at
      tap()
    }
    return toggles
  }
  it.each([
    [[0, 100, 200, 300, 400], 1],
    [[0, 1400, 2800, 4200, 5600], 1],
    [[0, 100, 200, 300, 2000], 0],
    [[0, 100, 200, 300, 2000, 2100, 2200, 2300, 2400], 1],
    [[0, 1, 2, 3, 4, 5, 6, 7, 8, 9], 2],
  ])('%o toggles %i times', (times, toggles) => {
    expect(run(times)).toBe(toggles)
  })
})

describe('debug console record', () => {
  afterEach(() => clearConsoleEntries())

  it('formats texts, errors, objects and values', () => {
    const error = new TypeError('bad')
    error.stack = 'at x'
    expect(formatConsoleArgs(['[app]', 'a b', 3, { a: 1 }, null, error, new Map()])).toBe(
      '[app] a b 3 {"a":1} null TypeError: bad\nat x [object Map]',
    )
  })

  it('keeps the newest 300 entries and writes them one per line', () => {
    for (let i = 0; i < 305; i++) recordConsoleEntry('log', [`line ${i}`], new Date(2024, 0, 1, 9, 5, 7))
    expect(consoleEntries).toHaveLength(300)
    expect(consoleEntries[0]?.msg).toBe('line 5')
    recordConsoleEntry('warn', ['careful'], new Date(2024, 0, 1, 23, 0, 0))
    expect(entriesAsText(consoleEntries.slice(-1))).toBe('[23:00:00] WARN careful')
  })
})

describe('time of stale data', () => {
  it('shows the time for today and the day and month otherwise', () => {
    const now = new Date(2024, 4, 20, 15, 0)
    expect(staleTimeText(new Date(2024, 4, 20, 9, 5), now)).toBe('09:05')
    expect(staleTimeText(new Date(2024, 4, 3, 23, 59), now)).toBe('03.05 23:59')
  })
})

describe('activation links', () => {
  it.each([
    ['tsd-auth://pin/12345678', '12345678'],
    ['tsd-auth://other/123', ''],
    ['https://pin/123', ''],
    ['not a url', ''],
  ])('%s gives %j', (link, pin) => {
    expect(pinFromLink(link)).toBe(pin)
  })
})
