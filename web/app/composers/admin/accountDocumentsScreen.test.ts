// @vitest-environment node
// The screen of rules per document type against the stand-in service: the
// rules come with their reference lists, and lists that fail do not keep
// the rules from being edited.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { setCurrentAccount } from '../../accounts/currentAccount'
import { memoryLocalStorage } from '../../../test-support/hostFakes'
import { connectTo, standInForFile } from '../../../test-support/standIn'
import { useAccountDocumentsScreen } from './accountDocumentsScreen'
import { resetReferenceCacheForTests } from '../../admin/referenceCache'

const service = await standInForFile()
beforeEach(async () => {
  resetReferenceCacheForTests()
  vi.stubGlobal('localStorage', memoryLocalStorage())
  setCurrentAccount({ id: 'acc-1', name: 'Склад' })
  await connectTo(service)
})
afterEach(() => vi.unstubAllGlobals())

const referenceAsks = () =>
  service
    .received()
    .filter((m) => m.c === 'msReferenceGet')
    .map((m) => m.p)

const LIMITED = 'МойСклад просит подождать: слишком много обращений. Повторите через минуту.'

describe('document type rules', () => {
  it.each([
    { case: 'without the inventory system', msConnected: false, rateLimited: false, asks: 0, error: '' },
    { case: 'with it', msConnected: true, rateLimited: false, asks: 1, error: '' },
    { case: 'while it asks to wait', msConnected: true, rateLimited: true, asks: 1, error: LIMITED },
  ])('load $case', async ({ msConnected, rateLimited, asks, error }) => {
    service.configureRules({ msConnected, rateLimited })
    const screen = useAccountDocumentsScreen()
    await screen.load()
    expect(referenceAsks()).toHaveLength(asks)
    if (asks) expect(referenceAsks()[0]).toMatchObject({ kinds: ['states', 'attributes'], refresh: false })
    expect([screen.loading.error, screen.model !== null, screen.referenceRefresh.error]).toEqual([
      '',
      true,
      error,
    ])
  })

  it('asks the lists anew on a refresh, which takes back the failure', async () => {
    service.configureRules({ msConnected: true, rateLimited: true })
    const screen = useAccountDocumentsScreen()
    await screen.load()
    service.configureRules({ rateLimited: false })
    await screen.refresh()
    expect([screen.referenceRefresh.error, screen.referenceRefresh.busy]).toEqual(['', false])
    expect(referenceAsks().at(-1)).toMatchObject({ refresh: true })
  })
})
