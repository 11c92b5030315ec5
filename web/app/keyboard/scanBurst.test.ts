// Whose keys these are, told by their own stamps: each case is a timeline of
// keys (what each means to the wedge, its stamp in ms, whether the keyboard
// repeats it) and, where it stops, whether the silence after it ended a
// scan, with where each key falls.
import { describe, expect, it } from 'vitest'
import { createScanBurst, type BurstStep, type StruckKey } from './scanBurst'

const EAN13 = '4601234567890'

/** Printable keys `gap` ms apart from `at`, each a character of `text`. */
function typed(text: string, at: number, gap: number): StruckKey[] {
  return [...text].map((_, i) => ({ kind: 'char', stamp: at + i * gap }))
}

const enter = (stamp: number, repeat = false): StruckKey => ({ kind: 'enter', stamp, repeat })
const tab = (stamp: number): StruckKey => ({ kind: 'gs', stamp })
const lastOf = (keys: StruckKey[]) => keys.at(-1)!.stamp

/** A run's printable keys: the first starts it, the rest are inside it. */
const run = (length: number): BurstStep[] => ['first', ...Array<BurstStep>(length - 1).fill('inside')]

/** A scanner's code at `gap` ms a key from 1000 ms, and what follows it (given the code's last stamp). */
function scanner(gap: number, after: (last: number) => StruckKey[], code = EAN13) {
  const keys = typed(code, 1000, gap)
  return [...keys, ...after(lastOf(keys))]
}

/** A hand's word at `gap` ms a key, with its Enter `enterAfter` ms after the last key. */
function hand(text: string, gap: number, enterAfter: number) {
  const keys = typed(text, 1000, gap)
  return [...keys, enter(lastOf(keys) + enterAfter)]
}

const cases: { name: string; keys: StruckKey[]; steps: BurstStep[]; silence?: boolean }[] = [
  ...[5, 20, 40].flatMap((gap) => [
    {
      name: `a scanner at ${gap} ms a key ended by Enter`,
      keys: scanner(gap, (last) => [enter(last + gap)]),
      steps: [...run(13), 'scanEnd'] as BurstStep[],
    },
    {
      name: `a scanner at ${gap} ms a key ended by CR LF: the second Enter is the scan's`,
      keys: scanner(gap, (last) => [enter(last + gap), enter(last + 2 * gap)]),
      steps: [...run(13), 'scanEnd', 'spent'] as BurstStep[],
    },
    {
      name: `a scanner at ${gap} ms a key ended by Tab, then silence`,
      keys: scanner(gap, (last) => [tab(last + gap)]),
      steps: [...run(13), 'separator'] as BurstStep[],
      silence: true,
    },
    {
      name: `a scanner at ${gap} ms a key ended by silence alone`,
      keys: scanner(gap, () => []),
      steps: run(13),
      silence: true,
    },
  ]),
  ...[60, 80, 130, 200, 300].flatMap((gap) =>
    [50, 100, 150].map((enterAfter) => ({
      name: `a hand at ${gap} ms a key, Enter ${enterAfter} ms after its last`,
      keys: hand('обед', gap, enterAfter),
      steps: [...(gap <= 150 ? run(4) : Array<BurstStep>(4).fill('first')), 'own'] as BurstStep[],
    })),
  ),
  {
    name: 'a barcode typed by a fast hand, 60 ms a key, Enter 50 ms after',
    keys: hand(EAN13, 60, 50),
    steps: [...run(13), 'own'],
  },
  {
    name: 'a barcode typed by a fast hand, then its silence',
    keys: typed(EAN13, 1000, 60),
    steps: run(13),
    silence: false,
  },
  {
    name: '"2" and Enter 82 ms later, as on a numeric keypad',
    keys: hand('2', 0, 82),
    steps: ['first', 'own'],
  },
  { name: '"12" and Enter 100 ms later', keys: hand('12', 120, 100), steps: [...run(2), 'own'] },
  {
    name: 'a few keys at a scanner’s pace are no code',
    keys: hand('abc', 5, 5),
    steps: [...run(3), 'own'],
  },
  {
    name: 'a held Enter: the keyboard’s repeats press nothing',
    keys: [enter(1000), enter(1500, true), enter(1540, true)],
    steps: ['own', 'spent', 'spent'],
  },
  {
    name: 'a hand’s Enter half a second after a scan is the hand’s',
    keys: scanner(5, (last) => [enter(last + 5), enter(last + 505)]),
    steps: [...run(13), 'scanEnd', 'own'],
  },
  {
    name: 'two codes in a row, the second 5 ms after the first’s Enter',
    keys: scanner(5, (last) => [enter(last + 5), ...typed(EAN13, last + 10, 5), enter(last + 75)]),
    steps: [...run(13), 'scanEnd', ...run(13), 'scanEnd'],
  },
  {
    name: 'a GS1 code: its group separator and the Shift of its capitals stay inside',
    keys: [
      ...typed('0104601234567890', 1000, 4),
      { kind: null, stamp: 1063 },
      tab(1064),
      ...typed('21AB', 1068, 4),
      enter(1084),
    ],
    steps: [...run(16), 'own', 'separator', ...Array<BurstStep>(4).fill('inside'), 'scanEnd'],
  },
  {
    name: 'a hand’s Tab after its word moves on, and Enter after it is the hand’s',
    keys: [...typed('обед', 1000, 130), tab(1460), enter(1520)],
    steps: [...run(4), 'own', 'own'],
  },
]

describe('a scanner’s keys and a hand’s', () => {
  it.each(cases)('$name', ({ keys, steps, silence }) => {
    const burst = createScanBurst()
    expect(keys.map((key) => burst.step(key))).toEqual(steps)
    if (silence !== undefined) expect(burst.silence()).toBe(silence)
  })

  it('keys of a scan found at its silence, handed over late, do nothing; a hand’s Enter after them does', () => {
    const burst = createScanBurst()
    for (const key of typed('46012345', 1000, 5)) burst.step(key)
    // The page was busy: it heard silence though the scanner's last keys were on their way.
    expect(burst.silence()).toBe(true)
    expect(burst.silence()).toBe(false)
    expect([...typed('67890', 1040, 5), enter(1065)].map((key) => burst.step(key))).toEqual(
      Array<BurstStep>(6).fill('spent'),
    )
    expect(burst.step(enter(1700))).toBe('own')
  })
})
