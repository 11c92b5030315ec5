// A screen action: busy while its work runs and only then, a refusal's text
// as its error line, the work's answer as its result line, and a second press
// while it runs left alone.
import { describe, expect, it } from 'vitest'
import { watch } from 'vue'
import { RefusalError, TIMEOUT, errorTextOf } from '../../realtime'
import { keyedAction, screenAction } from './screenAction'

const TEXTS = { unanswered: 'Сервер не ответил', refusals: { forbidden: 'Только администратор' } }

function pending() {
  let settle!: { resolve(text?: string): void; reject(e: unknown): void }
  const promise = new Promise<string | void>((resolve, reject) => (settle = { resolve, reject }))
  return { promise, settle }
}

describe('a screen action', () => {
  const cases: {
    name: string
    finish(settle: ReturnType<typeof pending>['settle']): void
    went: boolean
    error: string
    done: string
  }[] = [
    {
      name: 'went through with an answer',
      finish: (s) => s.resolve('Кэш сброшен'),
      went: true,
      error: '',
      done: 'Кэш сброшен',
    },
    { name: 'went through saying nothing', finish: (s) => s.resolve(), went: true, error: '', done: '' },
    {
      name: 'refused: the domain text for the code',
      finish: (s) => s.reject(new RefusalError('', { code: 'forbidden', message: '' })),
      went: false,
      error: 'Только администратор',
      done: '',
    },
    {
      name: 'no answer',
      finish: (s) => s.reject(new Error(TIMEOUT)),
      went: false,
      error: 'Сервер не ответил',
      done: '',
    },
  ]

  it.each(cases)('$name', async ({ finish, went, error, done }) => {
    const action = screenAction((e) => errorTextOf(e, TEXTS))
    // A line left from the run before is cleared as the action starts again.
    await action.run(() => Promise.reject(new Error(TIMEOUT)))
    await action.run(async () => 'было')
    expect(action.done).toBe('было')

    const work = pending()
    const running = action.run(() => work.promise)
    expect(action.busy).toBe(true)
    expect(action.done).toBe('')
    expect(action.error).toBe('')

    finish(work.settle)
    expect(await running).toBe(went)
    expect(action.busy).toBe(false)
    expect(action.error).toBe(error)
    expect(action.done).toBe(done)
  })

  it('ignores a second press while the first runs', async () => {
    const action = screenAction(() => 'сбой')
    const first = pending()
    let calls = 0
    const running = action.run(() => {
      calls++
      return first.promise
    })
    expect(
      await action.run(async () => {
        calls++
      }),
    ).toBe(false)
    expect(action.busy).toBe(true)
    first.settle.resolve('готово')
    expect(await running).toBe(true)
    expect([calls, action.done]).toEqual([1, 'готово'])
  })
})

// A screen that draws the answer while the button still spins draws twice,
// and the second drawing undoes the scroll that brought the answer into view.
describe('the answer and the end of busy', () => {
  it.each([
    [
      'an action',
      () => {
        const a = screenAction(() => 'сбой')
        return { lines: a, run: (w: () => Promise<string | void>) => a.run(w) }
      },
    ],
    [
      'a row action',
      () => {
        const a = keyedAction<string>(() => 'сбой')
        return { lines: a, run: (w: () => Promise<string | void>) => a.run('a', w) }
      },
    ],
  ])('%s changes them in one turn, as a screen draws', async (_name, make) => {
    const { lines, run } = make()
    const drawn: string[] = []
    watch(
      () => [lines.busy, lines.done, lines.error],
      ([busy, done, error]) => drawn.push(`${busy ? 'busy' : 'idle'} ${done}${error}`),
    )
    await run(async () => 'готово')
    await run(() => Promise.reject(new Error('нет')))
    await Promise.resolve()
    expect(drawn).toEqual(['busy ', 'idle готово', 'busy ', 'idle сбой'])
  })
})

describe('an action on the rows of a list', () => {
  it('keeps each row busy on its own and shares the lines', async () => {
    const action = keyedAction<string>(() => 'сбой')
    const first = pending()
    const second = pending()
    const running = [action.run('a', () => first.promise), action.run('b', () => second.promise)]
    expect([action.isRunning('a'), action.isRunning('b'), action.busy]).toEqual([true, true, true])
    expect(await action.run('a', async () => 'дважды')).toBe(false)

    first.settle.resolve('готово')
    expect(await running[0]).toBe(true)
    expect([action.isRunning('a'), action.isRunning('b'), action.done]).toEqual([false, true, 'готово'])

    second.settle.reject(new Error('нет'))
    expect(await running[1]).toBe(false)
    expect([action.busy, action.error, action.done]).toEqual([false, 'сбой', ''])
  })
})
