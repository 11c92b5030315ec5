// @vitest-environment happy-dom
// Roles and stages against the stand-in service over a real connection.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { RefusalError, command } from '../realtime'
import { completeDocument } from './completeDocument'
import { connectTo, standInForFile, type StandInService } from '../../test-support/standIn'
import { markCompleted, unmarkCompleted } from './completedDocs'
import { completionRefusalText, isKnownRefusal } from './completion'
import { useDocumentStore } from './documentStore'
import { useDocumentTaking } from '../composers/shared/documentTaking'
import { readPosition, toListDocument } from './records'
import { ROLES_SETTINGS_KEY, dropRolesSettingsCopy, useRolesStore } from './rolesStore'
import { TEXT_LIMITS } from '../wire/textBounds'

const service = await standInForFile()
beforeEach(async () => {
  localStorage.clear()
  await connectTo(service)
})

async function signInAs(roles: string[], activeRole: string | null = null, admin = false) {
  service.desk({
    rolesEnabled: true,
    permissions: ['collect', 'control'],
    worker: { roles, activeRole, admin },
  })
  const store = useRolesStore()
  store.applyIdentification(await command('deviceWhoAmI'))
  await store.loadRolesSettings()
  return store
}

function listed(id: string) {
  const documents = useDocumentStore()
  documents.replaceTypeDocuments('order', [
    toListDocument({ id, type: 'order', status: 'pending', stage: 'new' }),
  ])
  return documents.documents[0]!
}

async function refusalOf(action: Promise<unknown>): Promise<RefusalError> {
  const error = await action.then(
    () => null,
    (e: unknown) => e,
  )
  expect(error).toBeInstanceOf(RefusalError)
  return error as RefusalError
}

describe('roles and stages through the service', () => {
  it('starts and releases a document with a reason cut to 255 characters', async () => {
    const roles = await signInAs(['collector'])
    const document = listed('order-1')
    await roles.startDocument('order-1', 'order')
    expect(document).toMatchObject({ stage: 'collecting', collector: { id: 'w1', name: 'Иван Петров' } })
    expect(document.startedAt).toMatch(/^\d{4}-/)

    await roles.releaseDocument('order-1', 'order', { reason: 'я'.repeat(256) })
    expect(document.stage).toBe('new')
    expect(document).not.toHaveProperty('collector')
    expect(document).not.toHaveProperty('startedAt')
    await roles.startDocument('order-1', 'order')
    await roles.releaseDocument('order-1', 'order', { reason: 'ю'.repeat(255) })
    const releases = service.deskState().stages['order-1']!.releases!
    expect(releases.map((r) => r.reason!.length)).toEqual([255, 255])
    expect(releases[0]!.reason).toBe('я'.repeat(255))
  })

  it('releases on leaving only what was not finished here', async () => {
    const roles = await signInAs(['collector'])
    service.desk({ controlSettings: { releaseOnExit: true } })
    await roles.loadRolesSettings()
    const document = listed('order-3')
    await roles.startDocument('order-3', 'order')
    await markCompleted('order-3', 'Иван', undefined, 'collector')
    await roles.releaseOnLeave(document)
    expect(document.stage).toBe('collecting')
    await unmarkCompleted('order-3')
    await roles.releaseOnLeave(document)
    expect(document.stage).toBe('new')
    expect(service.deskState().stages['order-3']!.releases).toEqual([{ reason: null, auto: true }])
  })

  it('changes the open document too when it is another object', async () => {
    const roles = await signInAs(['collector'])
    listed('order-2')
    const documents = useDocumentStore()
    documents.setCurrentDocument({ ...documents.documents[0]!, products: [readPosition({ id: 'a' }, '')] })
    await roles.startDocument('order-2', 'order')
    expect(documents.currentDocument!.stage).toBe('collecting')
    expect(documents.documents[0]!.stage).toBe('collecting')
  })

  it('chooses roles and switches between them', async () => {
    const roles = await signInAs([])
    expect(roles.state.activeRole).toBe('collector')
    await roles.chooseRoles(['collector', 'checker'])
    // The service names no active role for two: the one in use stays.
    expect(roles.state).toMatchObject({ roles: ['collector', 'checker'], activeRole: 'collector' })
    await roles.switchRole('checker')
    expect(roles.state.activeRole).toBe('checker')
    expect(service.deskState().worker.activeRole).toBe('checker')
  })

  it('keeps the control settings across a lost service', async () => {
    const roles = await signInAs(['collector'], null, true)
    const saved = await roles.saveRolesSettings({
      ...roles.settings,
      shortfallReasons: ['брак', ' Брак ', ''],
      releaseOnExit: true,
    })
    expect(saved).toMatchObject({ shortfallReasons: ['брак'], releaseOnExit: true, configured: true })
    roles.reset()
    service.script('accountSettingsGet', [{ payload: { error: 'busy' } }])
    expect(await roles.loadRolesSettings()).toMatchObject({ shortfallReasons: ['брак'], releaseOnExit: true })
    service.script('accountSettingsGet', [{ payload: { error: 'busy' } }])
    await expect(roles.loadRolesSettings({ strict: true })).rejects.toThrow('busy')
  })

  it('keeps megabytes of control settings as a few lines, the first thing given up when the store is full', async () => {
    const reason = (i: number) => `причина ${i} ${'x'.repeat(5000)}`
    service.desk({
      controlSettings: {
        shortfallReasons: Array.from({ length: 500 }, (_, i) => reason(i)),
        releaseReasons: Array.from({ length: 500 }, (_, i) => reason(i)),
        releaseOnExit: true,
      },
    })
    const roles = await signInAs(['collector'])
    expect(roles.settings.shortfallReasons).toHaveLength(100)
    expect(roles.settings.shortfallReasons[0]).toBe(`${reason(0).slice(0, 254)}…`)
    const kept = localStorage.getItem(ROLES_SETTINGS_KEY) ?? ''
    expect(kept.length).toBeLessThan(60_000)
    roles.reset()
    service.script('accountSettingsGet', [{ payload: { error: 'busy' } }])
    expect(await roles.loadRolesSettings()).toMatchObject({ releaseOnExit: true })
    expect(dropRolesSettingsCopy(localStorage)).toBe(true)
    expect(localStorage.getItem(ROLES_SETTINGS_KEY)).toBeNull()
  })

  // A mebibyte of right-to-left letters, each with a combining mark.
  const long = 'ק\u0591'.repeat(1 << 19)
  const cutId = `${long.slice(0, TEXT_LIMITS.short - 1)}…`
  it.each([
    {
      reply: 'deviceWhoAmI',
      act: async (roles: ReturnType<typeof useRolesStore>) =>
        roles.applyIdentification(await command('deviceWhoAmI')),
      state: { selfId: cutId },
    },
    { reply: 'roleSwitch', act: (roles: ReturnType<typeof useRolesStore>) => roles.switchRole('checker') },
  ])('keeps the permissions of $reply as a bounded list of codes', async ({ reply, act, state }) => {
    const roles = await signInAs(['collector', 'checker'])
    const payload = {
      features: { roles: true },
      roles: ['collector', 'checker'],
      activeRole: 'checker',
      permissions: [long, 'control', ...Array<string>(500).fill('collect')],
      uid: long,
    }
    service.script(reply, [{ payload }])
    await act(roles)
    expect(roles.state).toMatchObject({
      activeRole: 'checker',
      permissions: [cutId, 'control', ...Array<string>(98).fill('collect')],
      ...state,
    })
  })

  it('sets an employee known only by phone by the phone', async () => {
    const roles = await signInAs(['collector'], null, true)
    const { items } = await roles.loadEmployees()
    expect(items.map((e) => e.id)).toEqual(['w1', 'w2'])
    service.desk({ employees: [{ id: 'phone:79005550000', name: '', phone: '79005550000', roles: [] }] })
    const [phoneOnly] = (await roles.loadEmployees()).items
    expect(await roles.setEmployeeRoles(phoneOnly!, ['checker'])).toEqual(['checker'])
    expect(service.received().at(-1)).toMatchObject({
      c: 'employeeRoleSet',
      p: { phone: '79005550000', roles: ['checker'] },
    })
  })
})

describe('taking a document and giving it back, as the list and the workplace do', () => {
  it('tells why a document another worker holds cannot be taken', async () => {
    await signInAs(['collector'])
    service.desk({ stages: { d: { stage: 'collecting', collector: { id: 'w9', name: 'Ольга' } } } })
    const refused: string[] = []
    const taking = useDocumentTaking({ refused: (e) => refused.push(e.info.code) })
    expect(await taking.start(listed('d'))).toBe(false)
    expect(taking.note.value).toBe(
      'Документ уже собирает Ольга. Возьмите другой или попросите его отпустить.',
    )
    expect(refused).toEqual(['taken'])
    expect(taking.busy.value).toBe(false)
  })

  it('asks for the reason the service wants and then gives the document back', async () => {
    await signInAs(['collector'])
    const document = listed('order-1')
    const released: string[] = []
    const taking = useDocumentTaking({ released: (d) => void released.push(d.id) })
    expect(await taking.start(document)).toBe(true)
    // Only the service knows the reason is required: the worker is asked after its refusal.
    service.desk({ controlSettings: { releaseReasonRequired: true } })
    taking.askRelease(document)
    await vi.waitFor(() => expect(taking.asking.value).toBe(document))
    expect(taking.note.value).toBeNull()
    taking.confirmRelease('Сломался сканер')
    await vi.waitFor(() => expect(released).toEqual(['order-1']))
    expect(taking.asking.value).toBeNull()
    expect(document.stage).toBe('new')
    expect(service.deskState().stages['order-1']!.releases).toEqual([
      { reason: 'Сломался сканер', auto: false },
    ])
  })
})

type DeskChange = Parameters<StandInService['desk']>[0]

describe('refusals reach the worker as their texts', () => {
  it('a document another worker is collecting', async () => {
    const roles = await signInAs(['collector'])
    service.desk({
      stages: {
        d: { stage: 'collecting', collector: { id: 'w9', name: 'Ольга' }, startedAt: '2026-01-10T08:30:00' },
      },
    })
    const e = await refusalOf(roles.startDocument('d', 'order'))
    expect(completionRefusalText(e, [])).toBe(
      'Документ уже собирает Ольга с 08:30. Возьмите другой или попросите его отпустить.',
    )
  })

  it.each<[string, DeskChange, string, string]>([
    [
      'wrong-stage',
      { stages: { d: { stage: 'checked' } } },
      'start',
      'С этим документом уже нельзя это сделать: сейчас он в состоянии «проверен». Обновите список.',
    ],
    [
      'forbidden',
      { stages: { d: { stage: 'collecting', collector: { id: 'w9', name: 'О' } } } },
      'release',
      'У вас нет прав на это действие. Обратитесь к администратору.',
    ],
    [
      'reason-required',
      {
        controlSettings: { releaseReasonRequired: true },
        stages: { d: { stage: 'collecting', collector: { id: 'w1', name: 'И' } } },
      },
      'release',
      'Укажите причину недобора по каждой недобранной позиции.',
    ],
    ['role-not-assigned', {}, 'switch', 'Эта роль вам не назначена. Попросите администратора добавить ее.'],
  ])('%s', async (_code, desk, action, text) => {
    const roles = await signInAs(['collector'])
    service.desk(desk)
    const run = {
      start: () => roles.startDocument('d', 'order'),
      release: () => roles.releaseDocument('d', 'order'),
      switch: () => roles.switchRole('checker'),
    }
    const e = await refusalOf(run[action as keyof typeof run]())
    expect(completionRefusalText(e, [])).toBe(text)
  })

  const completion = (change: object = {}) =>
    completeDocument({
      documentId: 'd',
      type: 'order',
      items: [{ positionId: 'p1', quantity: 1, marks: [] }],
      timeline: {},
      ...change,
    })

  it.each<[string, DeskChange, object, string]>([
    [
      'start-required',
      { controlSettings: { requireStart: true } },
      { role: 'collector' },
      'Сначала возьмите документ в работу, потом завершайте.',
    ],
    [
      'boxes-required',
      { controlSettings: { requireBoxes: true }, stages: { d: { stage: 'collected' } } },
      { role: 'checker' },
      'Укажите, сколько получилось коробок.',
    ],
  ])('completion refused: %s', async (_code, desk, change, text) => {
    await signInAs(['collector', 'checker'])
    service.desk(desk)
    const e = await refusalOf(completion(change))
    expect(isKnownRefusal(e)).toBe(true)
    expect(completionRefusalText(e, [])).toBe(text)
  })

  it.each([
    [
      { errorCode: 'own-document', error: 'own' },
      'Этот заказ собирали вы — проверить его должен другой сотрудник.',
    ],
    [
      { errorCode: 'option-off', error: 'off', feature: 'roles' },
      'Опция «Роли и повторный контроль» подключена, но выключена в настройках. Включить ее может администратор.',
    ],
    [
      { errorCode: 'reason-required', error: 'r', positionId: 'p1' },
      'Укажите причину недобора по позиции «Кружка».',
    ],
    [
      { errorCode: 'answers-invalid', error: 'x', message: 'Ответьте на вопрос «Мест»', missing: ['n'] },
      'Ответьте на вопрос «Мест»',
    ],
  ])('completion refused with %j', async (payload, text) => {
    service.script('completeDocument', [{ payload }])
    const e = await refusalOf(completion())
    expect(isKnownRefusal(e)).toBe(true)
    expect(completionRefusalText(e, [readPosition({ id: 'p1', name: 'Кружка' }, '')])).toBe(text)
  })

  it('moves the document on when the checker finishes', async () => {
    await signInAs(['checker'])
    service.desk({ stages: { d: { stage: 'collected' } } })
    expect(await completion({ role: 'checker' })).toEqual({ stage: 'checked' })
  })
})
