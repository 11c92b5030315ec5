// @vitest-environment happy-dom
// What a kill leaves of a kept record, keeper by keeper, and which copy the
// start puts back: localStorage lost its last batch, the durable copy is
// newer, there is no durable copy, or both hold something of their own.
import 'fake-indexeddb/auto'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { accountsKeeper } from '../accounts/savedAccounts'
import { completedKeeper } from '../documents/completedDocs'
import { journalKeeper } from '../printing/printJobJournal'
import { queueKeeper } from '../queue/sendQueue'
import { scanStateKeeper } from '../workplace/scanState'
import * as durable from './durableStore'
import { closeDurableStore, durableRead, durableWrite } from './durableStore'
import { RESTORE_GIVE_UP_MS, keeper, restoreKeptRecords, type Keeper } from './keptRecords'
import { keepWorkInMemory } from './workStorage'

beforeEach(() => {
  localStorage.clear()
  closeDurableStore()
  indexedDB.deleteDatabase('varnoket_durable')
})
afterEach(() => {
  keepWorkInMemory(false)
  vi.useRealTimers()
  vi.restoreAllMocks()
})

const job = (at: number, ok = true) => ({ ok, error: ok ? null : 'бумага кончилась', at })
const text = (value: unknown) => JSON.stringify(value)
const anna = { id: 'a', addedAt: 1, name: 'Анна', pin: '111111', deviceJwt: 'jwt-a', refreshToken: 'r-a' }
const progress = (updatedAt: number) => text({ checked: { cup: updatedAt }, marks: {}, updatedAt })
const boris = { id: 'b', addedAt: 2, name: 'Борис', pin: '222222', deviceJwt: 'jwt-b', refreshToken: 'r-b' }
const queued = (documentId: string) => ({ id: `${documentId}-1`, documentId, items: [], queuedAt: 1 })
const marked = (at: number) => ({ at, by: 'Иван', role: 'collector', finishedAt: at })

interface KillCase {
  keeper: Keeper
  key: string
  /** What localStorage holds after the kill; null: nothing. */
  local: string | null
  /** The durable copy as stored; undefined: none. */
  copy: unknown
  /** What localStorage holds once the start restored it. */
  after: string | null
}

const cases: Record<string, KillCase> = {
  'print-job journal, localStorage lost': {
    keeper: journalKeeper,
    key: 'vn_print_jobs',
    local: null,
    copy: { j1: job(5) },
    after: text({ j1: job(5) }),
  },
  'print-job journal, durable newer': {
    keeper: journalKeeper,
    key: 'vn_print_jobs',
    local: text({ j1: job(1, false) }),
    copy: { j1: job(5) },
    after: text({ j1: job(5) }),
  },
  'print-job journal, durable missing': {
    keeper: journalKeeper,
    key: 'vn_print_jobs',
    local: text({ j1: job(1) }),
    copy: undefined,
    after: text({ j1: job(1) }),
  },
  'print-job journal, both hold jobs of their own: the later of each job': {
    keeper: journalKeeper,
    key: 'vn_print_jobs',
    local: text({ j1: job(5), j3: job(3) }),
    copy: { j1: job(1, false), j2: job(2) },
    after: text({ j1: job(5), j3: job(3), j2: job(2) }),
  },
  'saved accounts, localStorage lost': {
    keeper: accountsKeeper,
    key: 'vn_accounts',
    local: null,
    copy: text([anna]),
    after: text([anna]),
  },
  'saved accounts, durable newer: the list last written in full': {
    keeper: accountsKeeper,
    key: 'vn_accounts',
    local: text([anna, boris]),
    copy: text([boris]),
    after: text([boris]),
  },
  'saved accounts, durable missing': {
    keeper: accountsKeeper,
    key: 'vn_accounts',
    local: text([anna]),
    copy: undefined,
    after: text([anna]),
  },
  'saved accounts, both present and alike': {
    keeper: accountsKeeper,
    key: 'vn_accounts',
    local: text([anna, boris]),
    copy: text([anna, boris]),
    after: text([anna, boris]),
  },
  'scan progress, localStorage lost': {
    keeper: scanStateKeeper,
    key: 'vn_scan_state:d1',
    local: null,
    copy: progress(5),
    after: progress(5),
  },
  'scan progress, durable newer': {
    keeper: scanStateKeeper,
    key: 'vn_scan_state:d1',
    local: progress(1),
    copy: progress(5),
    after: progress(5),
  },
  'scan progress, durable missing': {
    keeper: scanStateKeeper,
    key: 'vn_scan_state:d1',
    local: progress(1),
    copy: undefined,
    after: progress(1),
  },
  'scan progress, both present, localStorage newer': {
    keeper: scanStateKeeper,
    key: 'vn_scan_state:d1',
    local: progress(7),
    copy: progress(5),
    after: progress(7),
  },
  'scan progress cleared after its last save, the removal lost': {
    keeper: scanStateKeeper,
    key: 'vn_scan_state:d1',
    local: progress(1),
    copy: text({ clearedAt: 5 }),
    after: null,
  },
  'send queue, localStorage lost': {
    keeper: queueKeeper,
    key: 'vn_send_queue',
    local: null,
    copy: [queued('d1')],
    after: text([queued('d1')]),
  },
  'send queue, an entry sent before the kill: the durable queue, the last one told': {
    keeper: queueKeeper,
    key: 'vn_send_queue',
    local: text([queued('d1'), queued('d2')]),
    copy: [queued('d2')],
    after: text([queued('d2')]),
  },
  'send queue, durable missing': {
    keeper: queueKeeper,
    key: 'vn_send_queue',
    local: text([queued('d1')]),
    copy: undefined,
    after: text([queued('d1')]),
  },
  'completed marks, localStorage lost': {
    keeper: completedKeeper,
    key: 'vn_completed_docs',
    local: null,
    copy: { d1: marked(5) },
    after: text({ d1: marked(5) }),
  },
  'completed marks, durable newer': {
    keeper: completedKeeper,
    key: 'vn_completed_docs',
    local: text({ d1: marked(5) }),
    copy: { d1: marked(5), d2: marked(7) },
    after: text({ d1: marked(5), d2: marked(7) }),
  },
  'completed marks, durable missing': {
    keeper: completedKeeper,
    key: 'vn_completed_docs',
    local: text({ d1: marked(5) }),
    copy: undefined,
    after: text({ d1: marked(5) }),
  },
}

describe('the start after a kill', () => {
  it.each(Object.entries(cases))('%s', async (_, { keeper, key, local, copy, after }) => {
    if (copy !== undefined) await durableWrite(key, copy)
    if (local !== null) localStorage.setItem(key, local)
    await restoreKeptRecords([keeper])
    await keeper.restored()
    expect(localStorage.getItem(key)).toBe(after)
  })
})

describe('a kept record', () => {
  const plain = keeper({ tag: '[тест]', what: 'запись', key: 'k', winner: (_, copy) => String(copy) })

  it('is durable once its write resolves, the later write of a key landing last', async () => {
    const first = plain.write('k', 'один', 'один')
    await expect(plain.write('k', 'два', 'два')).resolves.toBe(true)
    await expect(first).resolves.toBe(true)
    expect(localStorage.getItem('k')).toBe('два')
    expect(await durableRead('k')).toBe('два')
  })

  it('loses its durable copy to a later removal, also while a write of the key is on its way', async () => {
    const written = plain.write('k', 'один', 'один')
    await expect(plain.write('k', null, undefined)).resolves.toBe(true)
    await expect(written).resolves.toBe(true)
    expect(localStorage.getItem('k')).toBeNull()
    expect(await durableRead('k')).toBeUndefined()
  })

  it('lives in memory while a demo plays', async () => {
    keepWorkInMemory(true)
    await plain.write('k', 'демо', 'демо')
    keepWorkInMemory(false)
    expect(localStorage.getItem('k')).toBeNull()
    expect(await durableRead('k')).toBeUndefined()
  })
})

describe('keepers restored one after another', () => {
  const handedOn: unknown[] = []
  const first = keeper({ tag: '[тест]', what: 'первая', key: 'first', winner: (_, copy) => String(copy) })
  const second = keeper({
    tag: '[тест]',
    what: 'вторая',
    key: 'second:',
    prefix: true,
    winner: () => undefined,
    // What the first keeper holds when the second hands its record on.
    outlived: (copy) => {
      handedOn.push([copy, localStorage.getItem('first')])
      return true
    },
    after: [first],
  })

  beforeEach(() => {
    handedOn.length = 0
    vi.spyOn(console, 'warn').mockImplementation(() => {})
  })

  it('hands a record on only once the keeper it comes after is back, and then lets it go', async () => {
    await durableWrite('first', 'до')
    await durableWrite('second:1', 'запись')
    // The first keeper's copy is slow to come.
    const read = durable.durableRead
    vi.spyOn(durable, 'durableRead').mockImplementation(async (key) => {
      await new Promise((resolve) => setTimeout(resolve, 100))
      return read(key)
    })
    await restoreKeptRecords([second])
    await second.restored()
    expect(handedOn).toEqual([['запись', 'до']])
    expect(await durableRead('second:1')).toBeUndefined()
  })

  it('keeps a record for the next start when the keeper it comes after could not be read', async () => {
    await durableWrite('second:1', 'запись')
    const read = durable.durableRead
    vi.spyOn(durable, 'durableRead').mockImplementation((key) =>
      key === 'first' ? Promise.reject(new Error('нет связи')) : read(key),
    )
    await restoreKeptRecords([first, second])
    await second.restored()
    expect(handedOn).toEqual([])
    vi.restoreAllMocks()
    expect(await durableRead('second:1')).toBe('запись')
  })

  it('lets the screens that need it go on when the storage never answers', async () => {
    vi.useFakeTimers()
    vi.spyOn(durable, 'durableRead').mockReturnValue(new Promise(() => {}))
    void first.restore()
    let inTime = false
    void first.restoredInTime().then(() => (inTime = true))
    await vi.advanceTimersByTimeAsync(RESTORE_GIVE_UP_MS - 1)
    expect(inTime).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    expect(inTime).toBe(true)
  })
})
