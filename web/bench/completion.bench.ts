// @vitest-environment node
// Finishing a large document against the stand-in with a slow network:
// 5,000 items go out as 100 pages, each answered 20 ms late.
import { afterAll, beforeAll, bench } from 'vitest'
import { completeDocument } from '../app/documents/completeDocument'
import { connectTo, freshState, startService, type StandInService } from '../test-support/standIn'

const GOAL_MS = 3000
const items = Array.from({ length: 5000 }, (_, i) => ({
  positionId: `p${i}`,
  quantity: 1 + (i % 4),
  marks: [],
}))
let service: StandInService

beforeAll(async () => {
  service = await startService()
  freshState()
  await connectTo(service)
  service.configure({ latencyMs: 20 })
})
afterAll(async () => {
  freshState()
  await service.close()
})

bench(
  `finishing 5,000 items (100 pages) at 20 ms a message (goal: at most ${GOAL_MS} ms)`,
  async () => {
    await completeDocument({ documentId: 'big', type: 'order', items, timeline: { scans: 5000 } })
  },
  { iterations: 3, warmupIterations: 0, time: 0 },
)
