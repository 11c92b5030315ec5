// A store of about 5 MiB shared by every key: what the service can fill is
// bounded, cut back at start, and gives way when another write needs room;
// a sign-log entry that still does not fit is shown, not dropped.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { addAccount, loadAccounts } from '../accounts/savedAccounts'
import { SmallStorage } from '../../test-support/smallStorage'
import { appendSignLog, clearSignLog, readSignLog, unsavedSignLogCount } from '../marking/signLog'
import { JOURNAL_KEY, MAX_ENTRIES, readJournal, writeJournal } from '../printing/printJobJournal'
import { installPrintJobJournal } from '../printing/printJobService'

const MIB = 1024 * 1024
const entry = (at: number) => ({ ok: true, error: null, at })
const used = () => [...storage.items].reduce((n, [key, value]) => n + key.length + value.length, 0)
let storage: SmallStorage
const removers: (() => void)[] = []

beforeEach(() => {
  storage = new SmallStorage(5 * MIB)
  vi.stubGlobal('localStorage', storage)
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  clearSignLog()
})
afterEach(() => {
  removers.splice(0).forEach((remove) => remove())
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

function install(): void {
  removers.push(installPrintJobJournal())
}

describe('a store the service filled', () => {
  it('a journal filled by an earlier run is cut at start, and the sign log records again', () => {
    const now = Date.now()
    const filled = Object.fromEntries(
      Array.from({ length: 11 }, (_, i) => [`${i}-`.padEnd(450_000, '7'), entry(now - i)]),
    )
    storage.setItem(JOURNAL_KEY, JSON.stringify({ ...filled, kept: entry(now) }))
    storage.setItem('filler', 'x'.repeat(5 * MIB - storage.getItem(JOURNAL_KEY)!.length - 200))
    install()
    expect(Object.keys(readJournal())).toEqual(['kept'])
    for (let i = 0; i < 5; i++) appendSignLog('document', 'thumb', 'УПД')
    expect(unsavedSignLogCount()).toBe(0)
    expect(JSON.parse(storage.getItem('vn_sign_log')!)).toHaveLength(5)
  })

  it('a full store takes room from the print journal before a sign-log entry is refused', async () => {
    const now = Date.now()
    // A stored journal of more jobs than it keeps, with longer errors than it keeps, and one job more.
    const stored = Object.fromEntries(
      Array.from({ length: MAX_ENTRIES + 19 }, (_, i) => [
        `job-${i}-`.padEnd(128, '0'),
        { ok: false, error: 'е'.repeat(2000), at: now + i },
      ]),
    )
    storage.setItem(JOURNAL_KEY, JSON.stringify(stored))
    const last = MAX_ENTRIES + 19
    await writeJournal(`job-${last}-`.padEnd(128, '0'), { ok: false, error: 'е'.repeat(2000) }, now + last)
    const journal = readJournal()
    expect(Object.keys(journal)).toHaveLength(MAX_ENTRIES)
    expect(Object.values(journal).every((e) => e.error!.length === 300)).toBe(true)
    storage.setItem('filler', 'x'.repeat(5 * MIB - storage.getItem(JOURNAL_KEY)!.length - 100))
    install()
    appendSignLog('auth', 'thumb')
    expect(unsavedSignLogCount()).toBe(0)
    expect(readSignLog()).toHaveLength(1)
    // Saving a new account takes room from the journal as well.
    storage.removeItem('filler')
    storage.setItem('filler', 'x'.repeat(5 * MIB - used() - 500))
    addAccount({ name: 'Анна', pin: '1234', deviceJwt: 'j'.repeat(2000), refreshToken: 'r' })
    expect(loadAccounts().map((a) => a.name)).toEqual(['Анна'])
    // The newer half stays: a repeat of a recent job is still answered from it.
    expect(Object.keys(readJournal())).toContain(`job-${last}-`.padEnd(128, '0'))
  })

  it('an entry that finds no room is shown as unsaved and saved with the next write that fits', () => {
    storage.setItem('filler', 'x'.repeat(5 * MIB - 50))
    appendSignLog('auth', 'thumb-1')
    appendSignLog('refused', 'thumb-2', 'отказ')
    expect(storage.getItem('vn_sign_log')).toBeNull()
    expect(unsavedSignLogCount()).toBe(2)
    expect(readSignLog().map((e) => e.thumbprint)).toEqual(['thumb-2', 'thumb-1'])
    storage.removeItem('filler')
    appendSignLog('auth', 'thumb-3')
    expect(unsavedSignLogCount()).toBe(0)
    expect(
      JSON.parse(storage.getItem('vn_sign_log')!).map((e: { thumbprint: string }) => e.thumbprint),
    ).toEqual(['thumb-3', 'thumb-2', 'thumb-1'])
  })
})
