import { describe, expect, it } from 'vitest'
import { pauseMs, reconnectRhythm } from './reconnectRhythm'

describe('pauseMs', () => {
  // The draw both sizes the deviation (draw × 0.5 of the pause) and picks its
  // sign by the parity of its first decimal: 0.0x shortens, 0.1x lengthens.
  it.each([
    { attempt: 0, draw: 0, pause: 1000 },
    { attempt: 0, draw: 0.08, pause: 960 },
    { attempt: 0, draw: 0.18, pause: 1090 },
    { attempt: 0, draw: 0.999, pause: 1499 },
    { attempt: 0, draw: 0.98, pause: 1490 },
    { attempt: 0, draw: 0.88, pause: 560 },
    { attempt: 1, draw: 0.5, pause: 2500 },
    { attempt: 2, draw: 0.4, pause: 3200 },
    { attempt: 3, draw: 0.2, pause: 5000 },
    { attempt: 3, draw: 0.8, pause: 4800 },
    { attempt: 3, draw: 0.88, pause: 4480 },
    { attempt: 4, draw: 0.88, pause: 5000 },
    // Unbounded, the doubling overflows and the pause comes out as 0.
    { attempt: 100_000, draw: 0.88, pause: 5000 },
  ])('try $attempt with draw $draw waits $pause ms', ({ attempt, draw, pause }) => {
    expect(pauseMs(attempt, draw)).toBe(pause)
  })
})

describe('reconnectRhythm', () => {
  it('counts each pause as a try and starts again from the first pause after a reset', () => {
    const draws = [0.5, 0.5, 0.5, 0.5, 0.5, 0.5]
    const rhythm = reconnectRhythm(() => draws.shift()!)
    expect([rhythm.next(), rhythm.next(), rhythm.next(), rhythm.next()]).toEqual([1250, 2500, 5000, 5000])
    expect(rhythm.attempts).toBe(4)
    rhythm.reset()
    expect(rhythm.attempts).toBe(0)
    expect(rhythm.next()).toBe(1250)
  })

  it('draws from Math.random unless given a source', () => {
    const pauses = Array.from({ length: 40 }, () => reconnectRhythm().next())
    expect(pauses.every((p) => p >= 500 && p <= 1500)).toBe(true)
    expect(new Set(pauses).size).toBeGreaterThan(1)
  })
})
