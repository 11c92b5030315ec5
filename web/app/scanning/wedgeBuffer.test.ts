import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createWedgeBuffer } from './wedgeBuffer'

// The page's clock runs with the fake timers, and jumps ahead while the
// page is busy (a slow paint): no timer runs then, and a wait due meanwhile
// runs late, before the keys queued behind the work.
let busy = 0
// Time stamps count from the page's start; the scanner starts a while after it.
const START = 1000
const pageNow = () => Date.now() + busy

/** A key of the scanner: its character ('\n' for Enter), when it was struck, when the page got to it. */
type Key = [char: string, struck: number, handled: number]
type Step = Key | ['busy', number]

/** A code's keys struck 4 ms apart from `from`; `handled(i)` says when the page got to the i-th. */
function code(text: string, from: number, handled: (i: number) => number): Key[] {
  return [...text].map((char, i) => [char, from + 4 * i, handled(i)])
}

/** Feeds the keys to a buffer as the scanner input does; the codes taken, in order. */
function typed(steps: Step[]): string[] {
  const text = { value: '' }
  const codes: string[] = []
  const wedge = createWedgeBuffer(text, (c) => c && codes.push(c), { now: pageNow })
  for (const [char, struck, handled] of steps) {
    if (char === 'busy') {
      busy += struck
      continue
    }
    vi.advanceTimersByTime(Math.max(0, START + handled! - pageNow()))
    wedge.strike(START + struck)
    if (char === '\n') wedge.take()
    else {
      text.value += char
      wedge.schedule()
    }
  }
  vi.advanceTimersByTime(60000)
  return codes
}

beforeEach(() => {
  vi.useFakeTimers({ now: 0 })
  busy = 0
})
afterEach(() => {
  vi.useRealTimers()
})

describe('the wedge reads silence from the keys’ time stamps', () => {
  const CODE = '4600000000017'
  it.each<[string, Step[], string[]]>([
    ['keys handled as they are struck: one code', code(CODE + '\n', 0, (i) => 4 * i + 1), [CODE]],
    [
      'keys struck 4 ms apart, handed to the page 250 ms apart: one code',
      code(CODE + '\n', 0, (i) => 100 + 250 * i),
      [CODE],
    ],
    [
      'the same without Enter: one code, once the keys have stopped',
      code(CODE, 0, (i) => 100 + 250 * i),
      [CODE],
    ],
    [
      'a wait that fell due while the page was busy, with the next key queued: one code',
      [['4', 0, 1], ['busy', 600], ...code('600000000017\n', 4, (i) => 760 + 10 * i)],
      [CODE],
    ],
    [
      'two codes struck 350 ms apart without Enter, handed over together: two codes',
      [...code('4600000000017', 0, (i) => 1000 + i), ...code('4600000000024', 350, (i) => 1020 + i)],
      [CODE, '4600000000024'],
    ],
    [
      'a scanner that pauses 200 ms inside a code, handled on time: two codes',
      [...code('460000', 0, (i) => 4 * i + 1), ...code('0000017', 220, (i) => 220 + 4 * i + 1)],
      ['460000', '0000017'],
    ],
  ])('%s', (_name, steps, expected) => {
    expect(typed(steps)).toEqual(expected)
  })

  it.each([
    ['handled on time: 150 ms after its last key', 0, 150],
    ['handled 100 ms late: 150 ms and twice that delay after the page got to its last key', 100, 350],
  ])('a code without Enter is taken %s', (_name, lag, after) => {
    const text = { value: '' }
    const codes: string[] = []
    const wedge = createWedgeBuffer(text, (c) => codes.push(c), { now: pageNow })
    vi.advanceTimersByTime(START + lag)
    for (const [i, char] of [...'46000'].entries()) {
      if (i > 0) vi.advanceTimersByTime(4)
      wedge.strike(START + 4 * i)
      text.value += char
      wedge.schedule()
    }
    vi.advanceTimersByTime(after - 1)
    expect(codes).toEqual([])
    vi.advanceTimersByTime(1)
    expect(codes).toEqual(['46000'])
  })
})

describe('a code is taken on silence only once the window has passed on every key it had', () => {
  /** A buffer whose window answers when the test says so; the codes taken, in order. */
  function windowed() {
    const text = { value: '' }
    const codes: string[] = []
    const answers: Array<{ resolve: () => void; reject: () => void }> = []
    const wedge = createWedgeBuffer(text, (c) => c && codes.push(c), {
      now: pageNow,
      keysDelivered: () => new Promise<void>((resolve, reject) => answers.push({ resolve, reject })),
    })
    const key = (char: string, struck: number) => {
      wedge.strike(START + struck)
      if (char === '\t') wedge.appendGroupSeparator()
      else {
        text.value += char
        wedge.schedule()
      }
    }
    return { codes, answers, key }
  }

  it.each<[string, (answers: Array<{ resolve: () => void; reject: () => void }>) => void, string[]]>([
    ['the window had no key left: taken at its answer', (a) => a[0]!.resolve(), ['46']],
    ['the window could not answer: taken all the same', (a) => a[0]!.reject(), ['46']],
  ])('%s', async (_name, answer, expected) => {
    const { codes, answers, key } = windowed()
    vi.advanceTimersByTime(START)
    key('4', 0)
    key('6', 4)
    await vi.advanceTimersByTimeAsync(1000)
    expect([codes, answers.length]).toEqual([[], 1])
    answer(answers)
    await vi.advanceTimersByTimeAsync(0)
    expect(codes).toEqual(expected)
  })

  it('the rest of the code, held in the window, arrives before its answer: one code', async () => {
    const { codes, answers, key } = windowed()
    vi.advanceTimersByTime(START)
    key('4', 0)
    await vi.advanceTimersByTimeAsync(400)
    for (const [i, char] of [...'600000000017'].entries()) key(char, 4 + 4 * i)
    answers[0]!.resolve()
    await vi.advanceTimersByTimeAsync(5000)
    answers.at(-1)!.resolve()
    await vi.advanceTimersByTimeAsync(0)
    expect(codes).toEqual(['4600000000017'])
  })

  it('a group separator held in the window starts the silence again', async () => {
    const { codes, answers, key } = windowed()
    vi.advanceTimersByTime(START)
    key('0', 0)
    key('1', 4)
    await vi.advanceTimersByTimeAsync(400)
    key('\t', 8)
    answers[0]!.resolve()
    await vi.advanceTimersByTimeAsync(0)
    expect(codes).toEqual([])
    await vi.advanceTimersByTimeAsync(5000)
    expect(answers).toHaveLength(2)
    answers[1]!.resolve()
    await vi.advanceTimersByTimeAsync(0)
    expect(codes).toEqual(['01'])
  })
})
