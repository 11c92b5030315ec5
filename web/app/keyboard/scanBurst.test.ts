// Whose keys these are, told by their own stamps: each case is keys struck
// in order (what they mean to the wedge, and their stamp in ms) and where
// each one falls.
import { describe, expect, it } from 'vitest'
import { createScanBurst, SCANNER_GAP_MS, type BurstStep } from './scanBurst'
import type { WedgeKey } from './scannerKeys'

const cases: { name: string; keys: [WedgeKey, number][]; steps: BurstStep[] }[] = [
  {
    name: 'a scanned code ends at its Enter',
    keys: [
      ['char', 1000],
      ['char', 1005],
      ['char', 1010],
      ['enter', 1015],
    ],
    steps: ['first', 'inside', 'inside', 'scanEnd'],
  },
  {
    name: 'a hand’s Enter, with nothing typed before it',
    keys: [['enter', 1000]],
    steps: ['own'],
  },
  {
    name: 'a hand’s Enter half a second after a scan is the hand’s',
    keys: [
      ['char', 1000],
      ['char', 1005],
      ['enter', 1010],
      ['enter', 1510],
    ],
    steps: ['first', 'inside', 'scanEnd', 'own'],
  },
  {
    name: 'an Enter just past the gap after the last key is a hand’s',
    keys: [
      ['char', 1000],
      ['char', 1005],
      ['enter', 1005 + SCANNER_GAP_MS + 1],
    ],
    steps: ['first', 'inside', 'own'],
  },
  {
    name: 'an Enter right at the gap still ends the scan',
    keys: [
      ['char', 1000],
      ['enter', 1000 + SCANNER_GAP_MS],
    ],
    steps: ['first', 'scanEnd'],
  },
  {
    name: 'keys typed by hand, slower than the gap, each start anew',
    keys: [
      ['char', 1000],
      ['char', 1400],
      ['char', 1800],
      ['enter', 2300],
    ],
    steps: ['first', 'first', 'first', 'own'],
  },
  {
    name: 'a GS1 code: its group separators and the Shift of its capitals stay inside',
    keys: [
      ['char', 1000],
      ['char', 1004],
      [null, 1006],
      ['char', 1008],
      ['gs', 1012],
      ['char', 1016],
      ['enter', 1020],
    ],
    steps: ['first', 'inside', 'own', 'inside', 'inside', 'inside', 'scanEnd'],
  },
  {
    name: 'a hand’s Tab is no separator',
    keys: [
      ['gs', 1000],
      ['enter', 1005],
    ],
    steps: ['own', 'own'],
  },
  {
    name: 'two codes in a row, each ended by its own Enter',
    keys: [
      ['char', 1000],
      ['enter', 1005],
      ['enter', 1010],
      ['char', 1100],
      ['enter', 1105],
    ],
    steps: ['first', 'scanEnd', 'own', 'first', 'scanEnd'],
  },
]

describe('a scanner’s keys and a hand’s', () => {
  it.each(cases)('$name', ({ keys, steps }) => {
    const step = createScanBurst()
    expect(keys.map(([kind, stamp]) => step(kind, stamp))).toEqual(steps)
  })
})
