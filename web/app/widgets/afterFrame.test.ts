// @vitest-environment happy-dom
// Work put off past the frame being drawn runs after it, once, unless cancelled.
import { describe, expect, it } from 'vitest'
import { afterFrame } from './afterFrame'

const frameOut = () => new Promise((r) => requestAnimationFrame(() => setTimeout(() => setTimeout(r, 0), 0)))

describe('work after the frame', () => {
  it('runs after the frame being drawn, not in it', async () => {
    const order: string[] = []
    afterFrame(() => order.push('work'))
    requestAnimationFrame(() => order.push('frame'))
    await frameOut()
    expect(order).toEqual(['frame', 'work'])
  })

  it.each([
    { name: 'before the frame', wait: async () => {} },
    {
      name: 'once the frame is out but before the work runs',
      wait: () => new Promise((r) => requestAnimationFrame(r)),
    },
  ])('cancelled $name, it never runs', async ({ wait }) => {
    let runs = 0
    const cancel = afterFrame(() => runs++)
    await wait()
    cancel()
    await frameOut()
    expect(runs).toBe(0)
  })
})
