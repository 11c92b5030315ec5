// @vitest-environment happy-dom
// Scenario runs, retries and settings against the stand-in service over a
// real connection.
import { beforeEach, describe, expect, it } from 'vitest'
import { useRolesStore } from '../documents/rolesStore'
import { command } from '../realtime'
import { completeDocument } from '../documents/completeDocument'
import { HANG_MS, connectTo, standInForFile, waitFor } from '../../test-support/standIn'
import { emptyScenarioSettings } from './model'
import { canRetry, scenarioRun } from './runDialog'
import { retryErrorText } from './retry'
import type { ScenarioRunView } from './runs'
import { loadScenarioSettings, saveScenarioSettings, scenarioSettingsErrorText } from './settingsStore'
import { watchScenarioRun } from './watcher'

const service = await standInForFile()
beforeEach(async () => {
  localStorage.clear()
  await connectTo(service)
})

function complete(documentId: string, role?: string) {
  return completeDocument({ documentId, type: 'order', items: [], timeline: {}, role })
}

async function signIn(admin: boolean) {
  service.desk({ worker: { admin } })
  useRolesStore().applyIdentification(await command('deviceWhoAmI'))
}

describe('a scenario run after completion', () => {
  it('is watched through pushes until it is done', async () => {
    // Steps far enough apart that a busy machine subscribes before the first push.
    service.scenarios({ stepMs: 1000, plans: { collected: [{ type: 'documentState' }, { type: 'apply' }] } })
    const answer = await complete('order-1')
    expect(answer.scenario).toEqual({ runId: 'run-1', queued: 2 })
    const views: ScenarioRunView[] = []
    watchScenarioRun('order-1', 'run-1', (v) => views.push(v))
    await waitFor(() => views.at(-1)?.tone === 'ok', 'the finished run')
    expect(views.at(-1)!.text).toBe('Сценарий: статус поставлен, документ проведен')
    expect(views[0]).toEqual({ tone: 'wait', text: 'Сценарий выполняется: сделано 1 из 2' })
    expect(service.received().some((m) => m.c === 'scenarioRunStatus')).toBe(false)
  })

  it('is watched by polling when no push comes', async () => {
    service.scenarios({ pushes: false, plans: { checked: [{ type: 'answer', label: 'Вес' }] } })
    const answer = await complete('order-2', 'checker')
    const views: ScenarioRunView[] = []
    watchScenarioRun('order-2', (answer.scenario as { runId: string }).runId, (v) => views.push(v))
    await waitFor(() => views.length > 0, 'the first poll', HANG_MS)
    expect(views).toEqual([{ tone: 'ok', text: 'Сценарий: ответ «Вес» записан' }])
    expect(
      service
        .received()
        .filter((m) => m.c === 'scenarioRunStatus')
        .map((m) => m.p),
    ).toEqual([{ documentId: 'order-2' }])
  })

  it('lets an administrator retry a failed run, and tells a worker who may not', async () => {
    await signIn(true)
    service.scenarios({
      plans: { collected: [{ type: 'documentState' }, { type: 'print', fail: 'принтер не отвечает' }] },
    })
    const run = scenarioRun('order-3')
    expect(run.started(await complete('order-3'))).toBe(true)
    const dialog = run.dialog!
    expect(dialog.line).toEqual({ tone: 'wait', text: 'Сценарий: 2 действия в очереди' })
    await waitFor(() => dialog.line.tone === 'error', 'the failed run')
    expect(dialog.line.text).toBe(
      'Сценарий: статус поставлен. Не получилось: печать не ушла — принтер не отвечает',
    )
    expect(canRetry(dialog)).toBe(true)

    await run.retry()
    expect(dialog.line.tone).toBe('wait')
    await waitFor(() => dialog.line.tone === 'ok', 'the retried run')
    expect(dialog.line.text).toBe('Сценарий: статус поставлен, печать ушла')
    expect(service.scenariosState().runs[0]!.actions[1]!.attempts).toBe(1)
    run.close()
    expect(run.dialog).toBeUndefined()

    await signIn(false)
    const worker = scenarioRun('order-4')
    service.scenarios({ plans: { collected: [{ type: 'apply', fail: 'нет прав' }] } })
    worker.started(await complete('order-4'))
    const failed = worker.dialog!
    await waitFor(() => failed.line.tone === 'error', 'the failed run')
    expect(canRetry(failed)).toBe(false)
    expect(await worker.retry().then(() => '', retryErrorText)).toBe(
      'Повторить сценарий может только администратор.',
    )
    worker.close()
  })

  it('starts nothing when the service queued no action', async () => {
    const run = scenarioRun('order-5')
    expect(run.started(await complete('order-5'))).toBe(false)
    expect(run.dialog).toBeUndefined()
  })
})

describe('scenario settings at the service', () => {
  it('saves and loads the settings, refused to a worker who is not an administrator', async () => {
    expect(await loadScenarioSettings()).toEqual(emptyScenarioSettings())
    service.desk({ worker: { admin: true } })
    const settings = emptyScenarioSettings()
    Object.assign(settings.events.collected[0]!, { enabled: true, stateId: 'st-1' })
    settings.ask.collected = [
      { id: 'q1', type: 'attribute', label: 'Вес', stateIds: [], attributeId: 'at-1', required: false },
    ]
    const saved = await saveScenarioSettings(settings)
    expect(saved).toEqual({ ...settings, configured: true })
    expect(await loadScenarioSettings()).toEqual(saved)

    service.desk({ worker: { admin: false } })
    const refused = await saveScenarioSettings(settings).catch((e: unknown) => e)
    expect(scenarioSettingsErrorText(refused)).toBe('Менять сценарии может только администратор.')
  })
})
