import { describe, expect, it } from 'vitest'
import type { CompletedEntry } from './completedDocs'
import { documentAccess } from './access'
import {
  addReason,
  cleanReasons,
  controlSettingsToSend,
  defaultControlSettings,
  normaliseControlSettings,
  normaliseQuantityEdit,
  toggleRole,
  validateControlSettings,
  type ControlSettings,
} from './controlSettings'
import {
  employeeDisplayName,
  employeeRolesLine,
  noCheckerWarning,
  readEmployees,
  searchRoleEmployees,
} from './employees'
import { toListDocument, type StockDocument } from './records'
import {
  canCloseShort,
  hasPermission,
  initialRoleState,
  listStages,
  needsActiveRole,
  needsFirstRoleChoice,
  roleStateAfterAnswer,
  roleStateFromIdentification,
  rolesText,
  workMode,
  type Role,
  type RoleState,
} from './roles'
import { completedInRole, showOnTab, stageNote, stageTabs } from './stages'

const enabled = { features: { roles: true } }

describe('role state from identification', () => {
  it.each([
    ['no answer', null, initialRoleState()],
    [
      'repeats and non-roles dropped, no active role among two',
      { ...enabled, roles: ['checker', 'collector', 'checker', 'admin'] },
      { enabled: true, roles: ['checker', 'collector'], activeRole: null },
    ],
    ['no roles means collector', { ...enabled, roles: [] }, { roles: [], activeRole: 'collector' }],
    ['a single role is active', { ...enabled, roles: ['checker'] }, { activeRole: 'checker' }],
    [
      'an active role outside the roles is ignored',
      { ...enabled, roles: ['collector', 'checker'], activeRole: 'boss' },
      { activeRole: null },
    ],
    ['features.roles must be exactly true', { features: { roles: 'yes' } }, { enabled: false }],
    [
      'admin, permissions and the worker id',
      { role: 'admin', permissions: ['control', 7], uid: 'u1' },
      { isAdmin: true, permissions: ['control'], selfId: 'u1' },
    ],
    ['userId wins over uid', { userId: 'a', uid: 'b' }, { selfId: 'a' }],
  ])('%s', (_name, answer, expected) => {
    expect(roleStateFromIdentification(answer)).toMatchObject(expected)
  })

  it('decides which picker the menu opens', () => {
    const fresh = roleStateFromIdentification({ ...enabled, roles: [] })
    expect(needsFirstRoleChoice(fresh)).toBe(true)
    expect(needsFirstRoleChoice({ ...fresh, isAdmin: true })).toBe(false)
    const two = roleStateFromIdentification({ ...enabled, roles: ['checker', 'collector'] })
    expect(needsActiveRole(two)).toBe(true)
  })

  it('reads a role answer over the current state', () => {
    const state = roleStateFromIdentification({ ...enabled, roles: ['collector', 'checker'], uid: 'me' })
    expect(roleStateAfterAnswer(state, { roles: ['checker'] })).toMatchObject({
      roles: ['checker'],
      activeRole: 'checker',
      selfId: 'me',
    })
    expect(roleStateAfterAnswer(state, { activeRole: 'collector', permissions: ['collect'] })).toMatchObject({
      roles: ['collector', 'checker'],
      activeRole: 'collector',
      permissions: ['collect'],
    })
  })

  it('applies the rules of permissions, stages and texts', () => {
    const off = initialRoleState()
    expect([hasPermission(off, 'collect'), hasPermission(off, 'control')]).toEqual([true, false])
    const checker: RoleState = {
      ...off,
      enabled: true,
      roles: ['checker'],
      activeRole: 'checker',
      permissions: ['control'],
    }
    expect(canCloseShort(checker)).toBe(true)
    expect(canCloseShort({ ...checker, activeRole: 'collector' })).toBe(false)
    expect(listStages(checker)).toEqual(['collected'])
    expect(listStages({ ...checker, activeRole: 'collector' })).toEqual(['new', 'collecting'])
    expect(listStages({ ...checker, isAdmin: true })).toBeUndefined()
    expect(workMode(checker, { stage: 'collected' })).toBe('check')
    expect(workMode(checker, { stage: 'new' })).toBe('collect')
    expect(rolesText([])).toBe('не выбрана')
    expect(rolesText(['collector', 'checker'])).toBe('сборщик и контролер')
  })
})

function roled(role: 'collector' | 'checker' | null, extra: Partial<RoleState> = {}): RoleState {
  return {
    enabled: true,
    roles: role ? [role] : [],
    activeRole: role,
    permissions: [],
    isAdmin: false,
    selfId: 'me',
    ...extra,
  }
}

function staged(stage: StockDocument['stage'], collectorId?: string): StockDocument {
  return {
    ...toListDocument({ id: 'd', type: 'order' }),
    stage,
    ...(collectorId !== undefined ? { collector: { id: collectorId, name: 'Ира' } } : {}),
  }
}

describe('document access', () => {
  const base = defaultControlSettings()
  it.each<[string, RoleState, StockDocument, Partial<ControlSettings>, object]>([
    ['checker, new', roled('checker'), staged('new'), {}, { open: 'none', hint: 'Еще не собран' }],
    [
      'checker, checked',
      roled('checker'),
      staged('checked'),
      {},
      { open: 'none', hint: 'Проверка закончена' },
    ],
    [
      'checker, own collected',
      roled('checker'),
      staged('collected', 'me'),
      {},
      { open: 'none', hint: 'Этот заказ собирали вы — проверить его должен другой сотрудник' },
    ],
    [
      'checker, own collected allowed',
      roled('checker'),
      staged('collected', 'me'),
      { allowCheckOwn: true },
      { open: 'check', hint: '' },
    ],
    ['checker, collected by another', roled('checker'), staged('collected', 'x'), {}, { open: 'check' }],
    [
      'collector, new',
      roled('collector'),
      staged('new'),
      {},
      { open: 'work', startFirst: false, canStart: true },
    ],
    [
      'collector, new, start required',
      roled('collector'),
      staged('new'),
      { requireStart: true },
      { startFirst: true },
    ],
    [
      'collector, new, release on exit',
      roled('collector'),
      staged('new'),
      { releaseOnExit: true },
      { startFirst: true },
    ],
    [
      'collector, collecting by another',
      roled('collector'),
      staged('collecting', 'x'),
      {},
      { open: 'none', hint: 'Собирает Ира', canRelease: false },
    ],
    [
      'collector, own collecting',
      roled('collector'),
      staged('collecting', 'me'),
      {},
      { open: 'work', canRelease: true },
    ],
    [
      'collector, collecting without collector id',
      roled('collector'),
      staged('collecting', ''),
      {},
      { open: 'work', canRelease: true },
    ],
    [
      'collector, own collecting, release on exit',
      roled('collector'),
      staged('collecting', 'me'),
      { releaseOnExit: true },
      { open: 'work', canRelease: false },
    ],
    [
      'collector, own collecting, collector may not release',
      roled('collector'),
      staged('collecting', 'me'),
      { collectorCanRelease: false },
      { canRelease: false },
    ],
    [
      'admin, own collecting, collector may not release',
      roled(null, { isAdmin: true }),
      staged('collecting', 'me'),
      { collectorCanRelease: false },
      { canRelease: true },
    ],
    [
      'collector, collected',
      roled('collector'),
      staged('collected'),
      {},
      { open: 'none', hint: 'Собран, ждет проверки' },
    ],
    [
      'collector, checked',
      roled('collector'),
      staged('checked'),
      {},
      { open: 'none', hint: 'Проверка закончена' },
    ],
    [
      'admin releases another collector',
      roled(null, { isAdmin: true }),
      staged('collecting', 'x'),
      {},
      { canReleaseOther: true },
    ],
    [
      'checker releases another collector when allowed',
      roled('checker'),
      staged('collecting', 'x'),
      { checkerCanRelease: true },
      { open: 'none', canReleaseOther: true },
    ],
    [
      'checker may not release by default',
      roled('checker'),
      staged('collecting', 'x'),
      {},
      { canReleaseOther: false },
    ],
    [
      'undecided ownership releases no other',
      roled(null, { isAdmin: true }),
      staged('collecting'),
      {},
      { canReleaseOther: false },
    ],
    ['without roles everything opens', initialRoleState(), staged('checked'), {}, { open: 'work', hint: '' }],
    ['a document without a stage opens', roled('checker'), staged(undefined), {}, { open: 'work' }],
  ])('%s', (_name, state, document, settings, expected) => {
    expect(documentAccess(state, document, { ...base, ...settings })).toMatchObject(expected)
  })
})

describe('tabs and stage notes', () => {
  const completed = new Map<string, CompletedEntry>([
    ['done-here', { at: Date.now(), by: '', role: 'collector' }],
    ['checked-here', { at: Date.now(), by: '', role: 'checker' }],
  ])

  it('hides documents finished here from open tabs and shows them on the done tab', () => {
    const collector = roled('collector')
    const mine = completedInRole(completed, collector)
    const [fresh, , collected] = stageTabs(collector)
    const lagging = { ...staged('new'), id: 'done-here' }
    expect(showOnTab(lagging, fresh!, mine)).toBe(false)
    expect(showOnTab(lagging, collected!, mine)).toBe(true)
    expect(showOnTab({ ...staged('new'), id: 'checked-here' }, fresh!, mine)).toBe(true)
    expect(completedInRole(completed, roled(null)).size).toBe(2)
  })

  it('gives the administrator the "all" tab first', () => {
    expect(stageTabs(roled('checker', { isAdmin: true })).map((t) => t.id)).toEqual([
      'all',
      'to-check',
      'checked',
    ])
    expect(stageTabs(roled('collector')).map((t) => t.label)).toEqual(['Новые', 'В сборке', 'Собраны'])
  })

  it.each<[Partial<StockDocument>, RegExp | string]>([
    [
      { stage: 'collecting', collector: { id: '1', name: ' Ира ' }, startedAt: '2026-01-10T09:05:00' },
      'Собирает Ира с 09:05',
    ],
    [{ stage: 'collecting', collector: { id: '1', name: ' ' }, startedAt: 'soon' }, 'Уже собирают'],
    [{ stage: 'collected', collector: { id: '1', name: 'Ира' } }, 'Ждет проверки · собрал Ира'],
    [{ stage: 'checked' }, 'Проверен'],
    [{ status: 'completed' }, 'Проверен'],
    [{}, 'Новый'],
  ])('stage note of %j', (change, note) => {
    expect(stageNote({ ...toListDocument({ id: 'd' }), ...change })).toBe(note)
  })
})

describe('control settings', () => {
  it('normalises a received block', () => {
    expect(normaliseControlSettings('x')).toEqual(defaultControlSettings())
    expect(
      normaliseControlSettings({ collectorCanRelease: 0, requireBoxes: 'true', shortfallReasons: ['a', 1] }),
    ).toMatchObject({
      collectorCanRelease: true,
      requireBoxes: false,
      shortfallReasons: ['a'],
    })
    expect(normaliseControlSettings({ collectorCanRelease: false }).collectorCanRelease).toBe(false)
    expect(normaliseQuantityEdit({ roles: ['checker', 'x', 'collector'], configured: 1 })).toEqual({
      roles: ['collector', 'checker'],
      configured: false,
    })
    expect(toggleRole(['checker'], 'collector')).toEqual(['collector', 'checker'])
  })

  it('cleans the reasons before sending', () => {
    expect(cleanReasons(['брак', '  Брак  ', '', ' пересорт '])).toEqual(['брак', 'пересорт'])
    const sent = controlSettingsToSend({
      ...defaultControlSettings(),
      configured: true,
      shortfallReasons: ['брак', ' Брак ', ''],
    })
    expect(sent.shortfallReasons).toEqual(['брак'])
    expect(sent).not.toHaveProperty('configured')
    expect(addReason(['брак'], ' БРАК ')).toEqual({ reasons: ['брак'], added: false })
    expect(addReason(['брак'], ' мятый ')).toEqual({ reasons: ['брак', 'мятый'], added: true })
  })

  it('validates counts, lengths and a required reason in order', () => {
    const many = Array.from({ length: 51 }, (_, i) => `r${i}`)
    const long = 'я'.repeat(101)
    expect(
      validateControlSettings({
        ...defaultControlSettings(),
        shortfallReasons: [...many, long],
        releaseReasons: [...many, long],
      }),
    ).toEqual([
      'Причин не больше 50',
      'Причина не длиннее 100 знаков',
      'Причин снятия не больше 50',
      'Причина снятия не длиннее 100 знаков',
    ])
    expect(
      validateControlSettings({
        ...defaultControlSettings(),
        shortfallReasonRequired: true,
        shortfallReasons: [' '],
      }),
    ).toEqual(['Причина обязательна, а список причин пуст — добавьте хотя бы одну'])
    expect(
      validateControlSettings({
        ...defaultControlSettings(),
        shortfallReasons: many.slice(0, 50),
        releaseReasons: ['я'.repeat(100)],
      }),
    ).toEqual([])
  })
})

describe('employees', () => {
  const list = readEmployees([
    { id: 'e1', name: ' Ира ', phone: '+79001112233', roles: ['checker'] },
    { id: 'phone:79004445566', phone: '79004445566', roles: [] },
    { id: '', name: 'no id' },
    'junk',
    { id: 'e3' },
  ])

  it('reads, names and finds employees', () => {
    expect(list.map((e) => e.id)).toEqual(['e1', 'phone:79004445566', 'e3'])
    expect(list.map(employeeDisplayName)).toEqual(['Ира', '+79004445566', 'Без имени'])
    expect(list.map(employeeRolesLine)).toEqual([
      '+79001112233 · контролер',
      'роль не выбрана',
      'роль не выбрана',
    ])
    expect(searchRoleEmployees(list, 'ир').map((e) => e.id)).toEqual(['e1'])
    expect(searchRoleEmployees(list, '445-5').map((e) => e.id)).toEqual(['phone:79004445566'])
    expect(searchRoleEmployees(list, '  ')).toHaveLength(3)
  })

  it.each([
    [[], 'Пока не назначен ни один контролер — повторная проверка у сотрудников не включится'],
    [
      [['collector'], []],
      'Пока не назначен ни один контролер — повторная проверка у сотрудников не включится',
    ],
    [[['collector'], ['collector', 'checker']], ''],
  ])('roles %j warn %j', (roles, warning) => {
    const people = roles.map((r, i) => ({ id: `e${i}`, name: '', phone: '', roles: r as Role[] }))
    expect(noCheckerWarning(people)).toBe(warning)
  })

  it('a stored plus is not doubled, and a name with a phone shows both', () => {
    const [plus, both] = readEmployees([
      { id: 'a', name: ' ', phone: '+79001112233' },
      { id: 'b', name: 'Оля', phone: '79004445566', roles: ['checker', 'collector'] },
    ])
    expect([employeeDisplayName(plus!), employeeRolesLine(plus!)]).toEqual([
      '+79001112233',
      'роль не выбрана',
    ])
    expect(employeeRolesLine(both!)).toBe('+79004445566 · сборщик и контролер')
  })
})
