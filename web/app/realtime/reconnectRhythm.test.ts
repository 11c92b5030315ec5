import { describe, expect, it } from 'vitest'
import { pauseMs, reconnectRhythm } from './reconnectRhythm'

describe('pauseMs', () => {
  // The pause doubles from 1 s up to 5 s, and only then is it spread: the
  // draw places it between half and one and a half times that.
  it.each([
    { attempt: 0, draw: 0, pause: 500 },
    { attempt: 0, draw: 0.5, pause: 1000 },
    { attempt: 0, draw: 0.999, pause: 1499 },
    { attempt: 1, draw: 0.5, pause: 2000 },
    { attempt: 2, draw: 0.25, pause: 3000 },
    { attempt: 3, draw: 0, pause: 2500 },
    { attempt: 3, draw: 0.5, pause: 5000 },
    { attempt: 3, draw: 0.999, pause: 7495 },
    { attempt: 4, draw: 0.1, pause: 3000 },
    { attempt: 20, draw: 0.9, pause: 7000 },
    // Unbounded, the doubling overflows.
    { attempt: 100_000, draw: 0.3, pause: 4000 },
  ])('try $attempt with draw $draw waits $pause ms', ({ attempt, draw, pause }) => {
    expect(pauseMs(attempt, draw)).toBe(pause)
  })
})

describe('reconnectRhythm', () => {
  it('counts each pause as a try and starts again from the first pause after a reset', () => {
    const rhythm = reconnectRhythm(() => 0.5)
    expect([rhythm.next(), rhythm.next(), rhythm.next(), rhythm.next()]).toEqual([1000, 2000, 4000, 5000])
    expect(rhythm.attempts).toBe(4)
    rhythm.reset()
    expect(rhythm.attempts).toBe(0)
    expect(rhythm.next()).toBe(1000)
  })

  // Two computers that lost the service together must not stay in step once
  // their pauses have reached the longest one.
  it('two rhythms started together differ at the capped tries', () => {
    const first = reconnectRhythm()
    const second = reconnectRhythm()
    const capped = Array.from({ length: 12 }, () => [first.next(), second.next()]).slice(4)
    expect(capped.filter(([a, b]) => a !== b).length).toBeGreaterThan(6)
    const all = capped.flat()
    expect(all.every((p) => p >= 2500 && p < 7500)).toBe(true)
    expect(Math.max(...all) - Math.min(...all)).toBeGreaterThan(500)
  })
})
