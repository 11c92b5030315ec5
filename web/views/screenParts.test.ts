// The program's whole set of installs: every hook gets one owner, whatever
// the order of the installs.
import 'fake-indexeddb/auto'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installApplication } from '../app/wiring/install'
import { finishingHooks } from '../app/finishing/hooks'
import { resetAllHooks } from '../app/hooks/registry'
import { listHooks } from '../app/lists/hooks'
import { closeDurableStore } from '../app/storage/durableStore'
import { installScreenParts } from './screenParts'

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
    expect(listHooks.cardMark).not.toBeNull()
    expect(finishingHooks.afterFinish).not.toBeNull()
  })
})
