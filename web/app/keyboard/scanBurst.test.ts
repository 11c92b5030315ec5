// Whose keys these are, told by their own stamps: each case is a timeline of
// keys (what each means to the wedge, its stamp in ms, whether the keyboard
// repeats it) and, where it stops, what the silence after it found to
// refuse, with where each key falls.
import { describe, expect, it } from 'vitest'
import { createScanBurst, type BurstStep, type StruckKey, type Verdict } from './scanBurst'

const EAN13 = '4601234567890'

/** Printable keys `gap` ms apart from `at`, each a character of `text`. */
function typed(text: string, at: number, gap: number): StruckKey[] {
  return [...text].map((_, i) => ({ kind: 'char', stamp: at + i * gap }))
}

const enter = (stamp: number, repeat = false): StruckKey => ({ kind: 'enter', stamp, repeat })
const tab = (stamp: number): StruckKey => ({ kind: 'gs', stamp })
const backspace = (stamp: number): StruckKey => ({ kind: 'correction', stamp })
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

/** Keys of a run that ended before: each does nothing. */
const spent = (length: number): BurstStep[] => Array<BurstStep>(length).fill('spent')

/** `text` at 5 ms a key from 1000 ms, then `pause` ms of nothing after its first `before` keys, then the rest. */
function paused(text: string, before: number, pause: number): StruckKey[] {
  const head = typed(text.slice(0, before), 1000, 5)
  return [...head, ...typed(text.slice(before), lastOf(head) + pause, 5)]
}

const cases: { name: string; keys: StruckKey[]; steps: BurstStep[]; silence?: Verdict | null }[] = [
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
      silence: 'scan',
    },
    {
      name: `a scanner at ${gap} ms a key ended by silence alone`,
      keys: scanner(gap, () => []),
      steps: run(13),
      silence: 'scan',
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
    name: 'a barcode typed by a fast hand, 100 ms a key, Enter 50 ms after',
    keys: hand(EAN13, 100, 50),
    steps: [...run(13), 'own'],
  },
  {
    name: 'a barcode typed by a fast hand, then its silence',
    keys: typed(EAN13, 1000, 100),
    steps: run(13),
    silence: null,
  },
  // Short codes: position codes, short CODE_128 and CODE_39, EAN-8 without its
  // check digit, UPC-E. Past 25 ms a key a very fast hand's word may be as quick.
  ...[4, 6, 7].flatMap((length) =>
    [5, 20, 40].map((gap) => ({
      name: `a code of ${length} keys at ${gap} ms a key ended by Enter`,
      keys: scanner(gap, (last) => [enter(last + gap)], EAN13.slice(0, length)),
      steps: [...run(length), gap <= 25 ? 'scanEnd' : 'unsureEnd'] as BurstStep[],
    })),
  ),
  // A slowed or wireless scanner, as fast as the fastest typists.
  ...[55, 60, 70].map((gap) => ({
    name: `a scanner at ${gap} ms a key ended by CR LF, its LF ${gap + 40} ms after its CR`,
    keys: scanner(gap, (last) => [enter(last + gap), enter(last + 2 * gap + 40)]),
    steps: [...run(13), 'unsureEnd', 'spent'] as BurstStep[],
  })),
  {
    name: 'a scanner at 55 ms a key ended by silence: left as typed',
    keys: scanner(55, () => []),
    steps: run(13),
    silence: null,
  },
  {
    name: 'a scanner at 40 ms a key ended by Tab: refused as maybe a scan',
    keys: scanner(40, (last) => [tab(last + 40)], 'ETR01X'),
    steps: [...run(6), 'separator'],
    silence: 'unsure',
  },
  {
    name: '"обед" at 80 ms a key and Tab: the hand’s move to the next field',
    keys: [...typed('обед', 1000, 80), tab(1300)],
    steps: [...run(4), 'own'],
  },
  // A wireless scanner's pause inside a code, with no one asking at it.
  ...[200, 400].flatMap((pause) => [
    {
      name: `a code with a ${pause} ms pause after its 7th key is one run, ended by Enter`,
      keys: [...paused(EAN13, 7, pause), enter(1000 + 6 * 5 + pause + 6 * 5)],
      steps: [...run(13), 'scanEnd'] as BurstStep[],
    },
    {
      name: `a code with a ${pause} ms pause after its 3rd key is one run, ended by Enter`,
      keys: [...paused(EAN13, 3, pause), enter(1000 + 2 * 5 + pause + 10 * 5)],
      steps: [...run(13), 'scanEnd'] as BurstStep[],
    },
    {
      name: `a code with a ${pause} ms pause before its Enter`,
      keys: scanner(5, (last) => [enter(last + pause)]),
      steps: [...run(13), 'scanEnd'] as BurstStep[],
    },
  ]),
  {
    name: 'a hand’s word, a pause and a scanner’s code are two runs',
    keys: [...typed('обед', 1000, 130), ...typed(EAN13, 1390 + 300, 5), enter(1755)],
    steps: [...run(4), ...run(13), 'scanEnd'],
  },
  {
    name: 'keys at a scanner’s pace after a second pause start a run of their own',
    keys: [
      ...typed('4601', 1000, 5),
      ...typed('2345', 1015 + 300, 5),
      ...typed('67890', 1330 + 300, 5),
      enter(1650 + 5),
    ],
    steps: [...run(8), ...run(5), 'scanEnd'],
  },
  // A held key and corrections are a hand's, whatever their pace.
  ...[
    { name: 'then silence', after: [] as StruckKey[], end: [] as BurstStep[] },
    { name: 'then Enter 100 ms after', after: [enter(2500 + 11 * 33 + 100)], end: ['own'] as BurstStep[] },
  ].map(({ name, after, end }) => ({
    name: `a held character: a press and 12 repeats 33 ms apart, ${name}`,
    keys: [
      ...typed('Обед ', 1000, 200),
      { kind: 'char', stamp: 2000 } as StruckKey,
      ...Array.from({ length: 12 }, (_, i): StruckKey => ({
        kind: 'char',
        stamp: 2500 + i * 33,
        repeat: true,
      })),
      ...after,
    ],
    steps: [...Array<BurstStep>(6).fill('first'), ...run(12), ...end],
    silence: null,
  })),
  {
    name: 'Backspace in the middle of a quick hand’s word, Enter 50 ms after',
    keys: [...typed('обеб', 1000, 40), backspace(1160), ...typed('д', 1230, 0), enter(1280)],
    steps: [...run(4), 'own', 'inside', 'own'],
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
    expect(burst.silence()).toBe('scan')
    expect(burst.silence()).toBeNull()
    expect([...typed('67890', 1040, 5), enter(1065)].map((key) => burst.step(key))).toEqual(
      Array<BurstStep>(6).fill('spent'),
    )
    expect(burst.step(enter(1700))).toBe('own')
  })

  // Asked at the pause, as a question asks: the part before it is refused
  // there, and the rest of the code after it, its Enter included, does nothing.
  it.each([
    { pause: 200, before: 7 },
    { pause: 400, before: 7 },
    { pause: 400, before: 10 },
  ])(
    'a code with a $pause ms pause after its key $before is refused at the pause, and its rest is spent',
    ({ pause, before }) => {
      const burst = createScanBurst()
      const keys = paused(EAN13, before, pause)
      expect(keys.slice(0, before).map((key) => burst.step(key))).toEqual(run(before))
      expect(burst.silence()).toBe('scan')
      const rest = [...keys.slice(before), enter(lastOf(keys) + 5), enter(lastOf(keys) + 10)]
      expect(rest.map((key) => burst.step(key))).toEqual(spent(rest.length))
      expect(burst.step(enter(lastOf(keys) + 900))).toBe('own')
    },
  )

  it('a hand’s Enter 200 ms after a scan’s silence is the scan’s; the next one is the hand’s', () => {
    const burst = createScanBurst()
    for (const key of typed(EAN13, 1000, 5)) burst.step(key)
    expect(burst.silence()).toBe('scan')
    expect(burst.step(enter(1060 + 200))).toBe('spent')
    expect(burst.step(enter(1060 + 900))).toBe('own')
  })

  it('tells the run going on as it stands, without ending it', () => {
    const burst = createScanBurst()
    expect(burst.current()).toBeNull()
    const keys = typed(EAN13, 1000, 5)
    for (const key of keys.slice(0, 3)) burst.step(key)
    expect(burst.current()).toBe('hand')
    for (const key of keys.slice(3)) burst.step(key)
    expect(burst.current()).toBe('scan')
    expect(burst.current()).toBe('scan')
    expect(burst.silence()).toBe('scan')
    expect(burst.current()).toBeNull()
  })
})
