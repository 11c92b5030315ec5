// @vitest-environment happy-dom
// The way back to the open document after the shell loaded the page again:
// each case loads the modules afresh over the same localStorage, as the
// shell's reload does.
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { StockDocument } from '../documents/records'

type Marks = { __VARNOKET_RECOVERED__?: string; __VARNOKET_RUN__?: string }
const marks = globalThis as Marks

async function loadPage(trouble: 'died' | null, run = 'run-a') {
  vi.resetModules()
  if (trouble) marks.__VARNOKET_RECOVERED__ = trouble
  else delete marks.__VARNOKET_RECOVERED__
  marks.__VARNOKET_RUN__ = run
  setActivePinia(createPinia())
  const empty = { template: '<div />' }
  const router = createRouter({
    history: createMemoryHistory(),
    routes: ['/menu', '/quick-login', '/documents']
      .map((path) => ({ path, component: empty }))
      .concat({
        path: '/documents/:id',
        name: 'DocumentWork',
        component: empty,
      } as never),
  })
  return {
    router,
    back: await import('./workAfterRecovery'),
    account: await import('../accounts/currentAccount'),
  }
}

const ORDER = { id: 'o1', type: 'order', number: '00001', products: [] } as unknown as StockDocument

async function go(router: Router, path: string) {
  await router.push(path)
  // The way back is a navigation of its own, after the arrival.
  await new Promise((resolve) => setTimeout(resolve, 0))
  return router.currentRoute.value.fullPath
}

beforeEach(() => localStorage.clear())
afterEach(() => {
  delete marks.__VARNOKET_RECOVERED__
  delete marks.__VARNOKET_RUN__
})

describe('back at the open document after the page was loaded again', () => {
  it('on the way through the sign-in, however often it passes the menu and the empty workplace', async () => {
    const before = await loadPage(null)
    before.account.setCurrentAccount({ id: 'acc', name: 'Иван' })
    before.back.rememberOpenDocument(ORDER)

    const after = await loadPage('died')
    after.back.returnToWorkAfterRecovery(after.router)
    // Another worker's menu first: the document is not theirs.
    after.account.setCurrentAccount({ id: 'other', name: 'Ольга' })
    expect(await go(after.router, '/menu')).toBe('/menu')
    // The workplace shown with nothing open, and left, forgets nothing.
    after.back.forgetOpenDocument()
    expect(await go(after.router, '/quick-login')).toBe('/quick-login')
    after.account.setCurrentAccount({ id: 'acc', name: 'Иван' })
    expect(await go(after.router, '/menu')).toBe('/documents/o1')
    // In it again: leaving it now is leaving it.
    after.back.rememberOpenDocument(ORDER)
    after.back.forgetOpenDocument()
    expect(await go(after.router, '/menu')).toBe('/menu')
    expect(localStorage.getItem('vn_open_document')).toBeNull()
  })

  it('still after a second trouble on the way back', async () => {
    const before = await loadPage(null)
    before.back.rememberOpenDocument(ORDER)
    const first = await loadPage('died')
    first.back.returnToWorkAfterRecovery(first.router)
    first.back.forgetOpenDocument()
    const second = await loadPage('died')
    second.back.returnToWorkAfterRecovery(second.router)
    expect(await go(second.router, '/menu')).toBe('/documents/o1')
  })

  it.each([
    ['a plain start', null, 'run-a'],
    ['a later run of the program whose page died', 'died', 'run-b'],
  ] as const)('not after %s, which forgets it', async (_, trouble, run) => {
    const before = await loadPage(null)
    before.back.rememberOpenDocument(ORDER)
    const after = await loadPage(trouble, run)
    after.back.returnToWorkAfterRecovery(after.router)
    expect(await go(after.router, '/menu')).toBe('/menu')
    expect(localStorage.getItem('vn_open_document')).toBeNull()
  })
})
