// The program's whole set of installs: every hook gets one owner, whatever
// the order of the installs.
import 'fake-indexeddb/auto'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installApplication } from '../app/install'
import { contentsHooks } from '../app/documents/contentsHooks'
import { useDocumentStore } from '../app/documents/documentStore'
import { readPosition, type StockDocument } from '../app/documents/records'
import { finishingHooks } from '../app/finishing/hooks'
import { frameServices } from '../app/frame/services'
import { resetAllHooks } from '../app/hooks/registry'
import { listHooks } from '../app/lists/hooks'
import { closeDurableStore } from '../app/storage/durableStore'
import { workplaceHooks } from '../app/workplace/hooks'
import { installScreenParts } from './screenParts'

const position = (id: string) => readPosition({ id }, '')

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(async () => {
  resetAllHooks()
  await closeDurableStore()
  vi.restoreAllMocks()
})

describe('the installs of the program', () => {
  it.each([
    ['screens first', ['screens', 'application']],
    ['screens last', ['application', 'screens']],
  ])('set every hook once, %s', async (_name, order) => {
    for (const part of order) {
      if (part === 'screens') installScreenParts()
      else await installApplication(() => {})
    }
    expect(workplaceHooks.panel).not.toBeNull()
    expect(listHooks.cardMark).not.toBeNull()
    expect(finishingHooks.afterFinish).not.toBeNull()
    expect(frameServices.withdrawalDialog).not.toBeNull()
  })

  it('count the known positions of a document from the cache in the background and from the open document otherwise', async () => {
    await installApplication(() => {})
    contentsHooks.cachePositions('d1', [position('a'), position('b')])
    const open = { id: 'd1', products: [position('a'), position('b'), position('c')] } as StockDocument
    useDocumentStore().currentDocument = open
    expect(contentsHooks.knownPositionCount('d1', true)).toBe(2)
    expect(contentsHooks.knownPositionCount('d1', false)).toBe(3)
    expect(contentsHooks.knownPositionCount('d2', false)).toBe(0)
  })
})
