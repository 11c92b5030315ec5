// @vitest-environment node
// The general account settings screen against the stand-in service: what it
// asks for by the account's connection, and what a refused switch leaves.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { setCurrentAccount } from '../../accounts/currentAccount'
import { memoryLocalStorage } from '../../../test-support/hostFakes'
import { connectTo, standInForFile, waitFor } from '../../../test-support/standIn'
import { useAccountGeneralScreen } from './accountGeneralScreen'
import { resetReferenceCacheForTests } from '../../admin/referenceCache'

const service = await standInForFile()
beforeEach(async () => {
  resetReferenceCacheForTests()
  vi.stubGlobal('localStorage', memoryLocalStorage())
  setCurrentAccount({ id: 'acc-1', name: 'Склад' })
  await connectTo(service)
})
afterEach(() => vi.unstubAllGlobals())

const asked = (name: string) => service.received().filter((m) => m.c === name).length

async function opened() {
  const screen = useAccountGeneralScreen()
  await screen.load()
  await waitFor(() => screen.options !== null, 'options')
  return screen
}

describe('general account settings', () => {
  it.each([
    { case: 'without the inventory system', msConnected: false, rateLimited: false, lists: 0, error: '' },
    { case: 'with it', msConnected: true, rateLimited: false, lists: 1, error: '' },
    {
      case: 'while it asks to wait',
      msConnected: true,
      rateLimited: true,
      lists: 1,
      error: 'МойСклад просит подождать: слишком много обращений. Повторите через минуту.',
    },
  ])('asks for the reference lists only $case', async ({ msConnected, rateLimited, lists, error }) => {
    service.configureRules({ msConnected, rateLimited })
    const screen = await opened()
    await waitFor(() => asked('msReferenceGet') === lists && screen.referenceRefresh.error === error, 'lists')
    expect([screen.msConnected, screen.showRefresh, screen.loading.error]).toEqual([
      msConnected,
      msConnected,
      '',
    ])
  })

  it.each([
    { who: 'the administrator', isAdmin: true, photos: true, error: '' },
    {
      who: 'a worker',
      isAdmin: false,
      photos: false,
      error: 'Менять настройки аккаунта может только администратор.',
    },
  ])('a switch pressed by $who is shown as the service keeps it', async ({ isAdmin, photos, error }) => {
    service.configureRules({ isAdmin })
    const screen = await opened()
    const shown = screen.optionsShown
    await screen.switchOption('photos')
    expect([screen.options?.photos, screen.option.error, screen.option.busy]).toEqual([photos, error, false])
    // A refused switch is drawn again in its old place.
    expect(screen.optionsShown).toBe(shown + 1)
  })

  it.each([
    { who: 'the administrator', isAdmin: true, message: 'Кэш сброшен', cleared: true },
    {
      who: 'a worker',
      isAdmin: false,
      message: 'Сбросить кэш не удалось, попробуйте еще раз',
      cleared: false,
    },
  ])('the cache cleared by $who', async ({ isAdmin, message, cleared }) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    service.configureRules({ isAdmin })
    const screen = await opened()
    await screen.clearCache()
    expect([screen.cache.error || screen.cache.done, screen.clearedAt !== null, screen.cache.busy]).toEqual([
      message,
      cleared,
      false,
    ])
  })
})
