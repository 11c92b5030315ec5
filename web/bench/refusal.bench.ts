// @vitest-environment node
// How soon a reply over the size bound fails its request, beside the same
// request answered by a reply just within the bound, on the same machine at
// the same time: refusing costs no more than taking a reply of that size.
import { afterAll, beforeAll, bench } from 'vitest'
import { MAX_MESSAGE_CHARS } from '../app/realtime/boundedParser'
import { command } from '../app/realtime/requests'
import { limitOf } from '../app/realtime/waitReply'
import { connectTo, freshState, startService, type StandInService } from '../test-support/standIn'

// Refused at once: well inside the request's own limit, whose end would
// fail it as well, only later and for the wrong reason.
const GOAL_MS = 5000
// Right-to-left letters under marks, as a hostile service sends them: over
// the bound with the envelope around it, and within it.
const filler = (chars: number) => 'ק\u0591'.repeat(chars / 2)
const huge = filler(MAX_MESSAGE_CHARS)
const within = filler(MAX_MESSAGE_CHARS - 1024)
const spent = { refused: [] as number[], answered: [] as number[] }
let service: StandInService

beforeAll(async () => {
  service = await startService()
  freshState()
  await connectTo(service)
})
afterAll(async () => {
  // The medians, taken in turns: a busy machine's swings fall on both sides
  // alike instead of on whichever ran first.
  const median = (ms: number[]) => [...ms].sort((a, b) => a - b)[Math.floor(ms.length / 2)]!
  const [refused, answered] = [median(spent.refused), median(spent.answered)]
  console.log(
    `a reply over the size bound refused in ${Math.round(refused)} ms (goal: under ${GOAL_MS} ms; the request's own limit ${limitOf('roleSwitch')} ms), ${(refused / answered).toFixed(2)} times a reply just within the bound taken in ${Math.round(answered)} ms (goal: at most 1)`,
  )
  freshState()
  await service.close()
})

async function timed(into: number[], reply: unknown, outcome: (p: Promise<unknown>) => Promise<unknown>) {
  service.script('roleSwitch', [{ payload: { role: reply } }])
  const started = performance.now()
  await outcome(command('roleSwitch', { role: 'checker' }))
  into.push(performance.now() - started)
}

const refuse = () =>
  timed(spent.refused, huge, (p) =>
    p.then(
      () => Promise.reject(new Error('an oversized reply was taken')),
      () => undefined,
    ),
  )
const answer = () => timed(spent.answered, within, (p) => p)
let turn = 0

bench(
  `an oversized reply fails its request, in turns with one just within the bound (goal: under ${GOAL_MS} ms, at most 1 ×)`,
  async () => {
    if (turn++ % 2 === 0) {
      await refuse()
      await answer()
    } else {
      await answer()
      await refuse()
    }
  },
  {
    iterations: 6,
    time: 0,
    // One turn warms the connection for both; its times are dropped.
    warmupIterations: 1,
    warmupTime: 0,
    setup: () => {
      spent.refused.length = 0
      spent.answered.length = 0
    },
  },
)
