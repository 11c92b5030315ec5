// @vitest-environment happy-dom
// The scenario settings screen against the stand-in service: the note over
// the reference lists, and an edit after a save taking back "saved".
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { setCurrentAccount } from '../../accounts/currentAccount'
import { resetReferenceCacheForTests } from '../../admin/referenceCache'
import { connectTo, standInForFile } from '../../../test-support/standIn'
import { NO_REFERENCE_TEXT } from '../../scenarios/reference'
import { useScenarioSettingsScreen } from './scenarioSettingsScreen'

const service = await standInForFile()
beforeEach(async () => {
  localStorage.clear()
  resetReferenceCacheForTests()
  setCurrentAccount({ id: 'acc-1', name: 'Склад' })
  await connectTo(service)
})

async function opened() {
  const screen = useScenarioSettingsScreen()
  await screen.load()
  return screen
}

describe('scenario settings screen', () => {
  it.each([
    {
      case: 'the inventory system is not connected',
      rules: { msConnected: false },
      note: 'МойСклад не подключен — списки статусов и полей получить нельзя.',
    },
    {
      case: 'it asks to wait',
      rules: { msConnected: true, rateLimited: true },
      note: 'МойСклад просит подождать. Повторите через минуту.',
    },
    { case: 'it has no statuses', rules: { msConnected: true, reference: {} }, note: NO_REFERENCE_TEXT },
  ])('says so over the lists when $case, and the scenarios stay editable', async ({ rules, note }) => {
    service.configureRules(rules)
    const screen = await opened()
    expect([screen.referenceNote, screen.loading.error, screen.edited !== null]).toEqual([note, '', true])
  })

  it('asks for no lists when the settings did not come', async () => {
    service.script('accountSettingsGet', [{ payload: { errorCode: 'internal', error: 'Сбой' } }])
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const screen = await opened()
    expect([screen.loading.error, screen.edited]).toEqual(['Сбой', null])
    expect(service.received().filter((m) => m.c === 'msReferenceGet')).toEqual([])
  })

  it.each([
    { edit: 'moving an action', change: (s: Screen) => s.move('collected', 0, 1) },
    { edit: 'adding a question', change: (s: Screen) => s.addQuestion('checked', 'state') },
    { edit: 'removing a question', change: (s: Screen) => s.removeQuestion('collected', 0) },
  ])('$edit after a save takes back "saved"', async ({ change }) => {
    service.desk({ worker: { admin: true } })
    const screen = await opened()
    screen.addQuestion('collected', 'attribute')
    Object.assign(screen.edited!.ask.collected[0]!, { label: 'Вес', attributeId: 'at-1' })
    await screen.save()
    expect([screen.saved, screen.saving.error, screen.messages]).toEqual([true, '', []])
    const before = JSON.stringify(screen.edited)
    change(screen)
    expect(screen.saved).toBe(false)
    expect(JSON.stringify(screen.edited)).not.toBe(before)
  })
})

type Screen = ReturnType<typeof useScenarioSettingsScreen>
