// @vitest-environment happy-dom
// A demo across a reload of its page: each case loads the modules afresh, as
// the shell's reload of the page does, with localStorage left as the engine
// keeps it.
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

type Recovered = { __VARNOKET_RECOVERED__?: string; __VARNOKET_RUN__?: string }

/**
 * A fresh page: new modules and stores over the same localStorage, loaded as
 * the shell says, in the program's run `run`.
 */
async function loadPage(trouble: 'died' | 'unanswered' | null, run = 'run-a') {
  vi.resetModules()
  if (trouble) (globalThis as Recovered).__VARNOKET_RECOVERED__ = trouble
  else delete (globalThis as Recovered).__VARNOKET_RECOVERED__
  ;(globalThis as Recovered).__VARNOKET_RUN__ = run
  setActivePinia(createPinia())
  return {
    session: await import('./demoSession'),
    keeping: await import('./demoAfterRecovery'),
    store: (await import('./demoStore')).useDemoStore(),
    settings: await import('./answers/scenarioAnswers'),
    answerer: (await import('./demoAnswerer')).demoAnswerer,
    work: await import('../storage/workStorage'),
    durable: await import('../storage/durableStore'),
    roles: (await import('../documents/rolesStore')).useRolesStore(),
    auth: (await import('../auth/authStore')).useAuthStore(),
    realtime: await import('../realtime'),
  }
}

const written = () => new Promise((resolve) => setTimeout(resolve, 5))

beforeEach(() => localStorage.clear())
afterEach(() => {
  delete (globalThis as Recovered).__VARNOKET_RECOVERED__
  delete (globalThis as Recovered).__VARNOKET_RUN__
})

describe('a demo cut off by the window', () => {
  it.each(['died', 'unanswered'] as const)(
    'comes back when the page is loaded again after it %s, with all it held',
    async (trouble) => {
      const before = await loadPage(null)
      await before.session.startDemo()
      before.work.workStorage().setItem('vn_scan_state:demo-7', '{"checked":{"a1":2}}')
      await before.durable.durableWrite('vn_scan_state:demo-7', '{"checked":{"a1":2}}')
      before.store.demoDocuments[0]!.stage = 'collected'
      before.store.shippedPostings.add('ozon:555:1')
      before.store.demoShiftCorrections.set('e1', { start: '09:00' } as never)
      before.settings.demoSettingsCopy().runs.set('run-1', {
        runId: 'run-1',
        documentId: 'demo-7',
        event: 'collected',
        status: 'done',
        actions: [],
      })
      before.roles.state.activeRole = 'checker'
      // A change the page makes with an answer is kept too.
      await before.answerer('appSettingsSave', { settings: { photos: true } })
      await written()

      const after = await loadPage(trouble)
      expect(await after.session.resumeDemo()).toBe(true)
      expect(after.realtime.isDemoMode()).toBe(true)
      expect(after.auth.isWorkerAuthorized).toBe(true)
      expect(after.work.workStorage()).not.toBe(localStorage)
      expect(after.work.workStorage().getItem('vn_scan_state:demo-7')).toBe('{"checked":{"a1":2}}')
      expect(await after.durable.durableRead('vn_scan_state:demo-7')).toBe('{"checked":{"a1":2}}')
      expect(after.store.demoDocuments[0]?.stage).toBe('collected')
      expect(after.store.shippedPostings).toEqual(new Set(['ozon:555:1']))
      expect(after.store.demoShiftCorrections.get('e1')).toEqual({ start: '09:00' })
      expect(after.store.demoAppSettings).toEqual({ photos: true })
      expect(after.settings.demoSettingsCopy().runs.get('run-1')?.status).toBe('done')
      expect(after.roles.state.activeRole).toBe('checker')
      expect(after.keeping.demoEndedByRecovery()).toBe(false)
    },
  )

  it('keeps on: the demo that came back is brought back again after the next trouble', async () => {
    const first = await loadPage(null)
    await first.session.startDemo()
    first.work.workStorage().setItem('vn_sign_log', 'one')
    await written()
    const second = await loadPage('died')
    await second.session.resumeDemo()
    second.work.workStorage().setItem('vn_sign_log', 'two')
    await written()
    const third = await loadPage('died')
    expect(await third.session.resumeDemo()).toBe(true)
    expect(third.work.workStorage().getItem('vn_sign_log')).toBe('two')
  })

  const cases: [
    string,
    (page: Awaited<ReturnType<typeof loadPage>>) => void,
    'died' | null,
    string,
    boolean,
  ][] = [
    ['a plain start of the program', () => {}, null, 'run-b', false],
    ['a demo left by the worker', (page) => page.session.endDemo(), 'died', 'run-a', false],
    [
      'a copy the page cannot read',
      () => localStorage.setItem('vn_demo_work', '{"work":'),
      'died',
      'run-a',
      true,
    ],
    // The demo was cut off by closing the program; the next start's page
    // died before it could forget the copy, and was loaded again.
    ['a later start whose page died at once', () => {}, 'died', 'run-b', false],
  ]
  it.each(cases)('does not come back after %s', async (_, meanwhile, trouble, run, ended) => {
    const before = await loadPage(null)
    await before.session.startDemo()
    await written()
    meanwhile(before)
    const after = await loadPage(trouble, run)
    expect(await after.session.resumeDemo()).toBe(false)
    expect(after.realtime.isDemoMode()).toBe(false)
    expect(after.work.workStorage()).toBe(localStorage)
    // The line then says the demo ended only where a demo was cut off.
    expect(after.keeping.demoEndedByRecovery()).toBe(ended)
    expect(localStorage.getItem('vn_demo_work')).toBeNull()
    expect(localStorage.getItem('vn_demo_playing')).toBeNull()
  })
})
