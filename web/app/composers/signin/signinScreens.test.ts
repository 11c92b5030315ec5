// The sign-in screens against the stand-in service over the real wire: a
// worker's code signs in or is refused on the screen's one line, and a saved
// account's wrong PIN is told until the worker types again.
import { enableAutoUnmount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { nextTick, ref } from 'vue'
import { anyPathRouter, mountedScreen } from '../../../test-support/screenMount'
import { connectTo, standInForFile, waitFor } from '../../../test-support/standIn'
import { useAuthStore } from '../../auth/authStore'
import { useQuickLoginScreen } from './quickLoginScreen'
import { useWorkerAuthScreen } from './workerAuthScreen'

enableAutoUnmount(afterEach)

const service = await standInForFile()
beforeEach(async () => {
  localStorage.clear()
  await connectTo(service)
})

const asked = () => service.received().filter((m) => m.c === 'workerAuth').length

describe('the worker sign-in', () => {
  it.each([
    {
      name: 'a known code signs the worker in and opens the menu',
      code: '111111',
      worker: 'w1',
      error: '',
      pin: '111111',
      route: '/menu',
    },
    {
      name: 'an unknown code is told and the keypad starts again',
      code: '999999',
      worker: null,
      error: 'Неверный код. Попробуйте еще раз.',
      pin: '',
      route: '/',
    },
  ])('$name', async ({ code, worker, error, pin, route }) => {
    const router = anyPathRouter()
    const screen = mountedScreen(() => useWorkerAuthScreen(ref(null)), { global: { plugins: [router] } })
    screen.tab = 'pin'
    screen.pin = code
    await nextTick()
    expect(screen.signing.busy).toBe(true)
    // The camera's read while the keypad's code is checked is not sent too.
    screen.onCameraScan('111111')
    await waitFor(() => !screen.signing.busy, 'the answer')
    expect(asked()).toBe(1)
    expect([screen.signing.error, screen.pin, useAuthStore().workerSession?.workerId ?? null]).toEqual([
      error,
      pin,
      worker,
    ])
    await waitFor(() => router.currentRoute.value.path === route, 'the route')
  })
})

describe('the quick sign-in', () => {
  it('a PIN no saved account has is told, and typing again takes the line away', async () => {
    const screen = mountedScreen(useQuickLoginScreen, { global: { plugins: [anyPathRouter()] } })
    screen.pin = '123456'
    await waitFor(() => screen.error !== null, 'the refusal')
    expect([screen.error, screen.pin]).toEqual(['Неверный PIN-код', ''])
    screen.pin = '1'
    await waitFor(() => screen.error === null, 'the line cleared')
  })
})
