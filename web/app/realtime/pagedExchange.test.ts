import { setFlagsFromString } from 'node:v8'
import { runInNewContext } from 'node:vm'
import { describe, expect, it } from 'vitest'
import { serialChain } from './pagedExchange'

setFlagsFromString('--expose-gc')
const collectGarbage = runInNewContext('gc') as () => void

describe('serialChain', () => {
  it('runs the calls one after another, a failed one included', async () => {
    const chain = serialChain()
    const order: string[] = []
    const first = chain(async () => {
      await new Promise((resolve) => setTimeout(resolve, 10))
      order.push('first')
      throw new Error('refused')
    })
    const second = chain(async () => {
      order.push('second')
      return 2
    })
    await expect(first).rejects.toThrow('refused')
    await expect(second).resolves.toBe(2)
    expect(order).toEqual(['first', 'second'])
  })

  it('keeps no answer alive once it has been handed over', async () => {
    // A large document's contents must go with the screen that used them.
    const chain = serialChain()
    let answer: WeakRef<object> | undefined
    await (async () => {
      const positions = { items: Array.from({ length: 1000 }, (_, i) => ({ i })) }
      answer = new WeakRef(positions)
      await chain(async () => positions)
    })()
    await new Promise((resolve) => setTimeout(resolve, 0))
    collectGarbage()
    expect(answer?.deref()).toBeUndefined()
  })
})
