import { describe, expect, it } from 'vitest'
import { checkRulesFromSettings, type CheckRules } from './checkRules'
import { isCheckRulesDirty, mergeCheckRules } from './mergeCheckRules'

// An account's settings as the service may hold them: foreign keys and
// entity names, a 1 for a switch, values of wrong types.
const RAW = Object.freeze({
  activeEntities: ['customerorder', 'retaildemand', 7, 'demand'],
  triggerApplicableForEntities: 'demand',
  strictEntities: ['demand', 'move'],
  halfstrictEntities: ['move', 'supply'],
  strictMarkingEntities: ['customerorder'],
  fastCloseEntities: null,
  customerorderTriggerStateIds: ['s1', 5, 's2'],
  demandDropCheckStateIds: 'not a list',
  customerorderPositiveStateId: 'co-ok',
  customerorderNegativeStateId: 'co-bad',
  demandNegativeStateId: 42,
  moveLogAttributeId: 'log-1',
  customerorderBoundEntities: ['move', 'supply', 'demand'],
  isDivideBundle: 1,
  isWithSerialsOnly: 'true',
  cellsDefaultSort: 'desc',
  cellsStockDisplay: 'everywhere',
  workerEmployeeIds: ['e1', null],
  notChannelIds: 'c1',
  webhookVersion: 3,
  nested: { keep: ['me'] },
})

function edited(change: (rules: CheckRules) => void, raw: unknown = RAW) {
  const rules = checkRulesFromSettings(raw)
  change(rules)
  return mergeCheckRules(rules, raw)
}

describe('reading the rules', () => {
  const rules = checkRulesFromSettings(RAW)

  it.each([
    ['customerorder', 'active', true],
    ['demand', 'active', true],
    ['move', 'active', false],
    ['demand', 'triggerApplicable', false],
    ['demand', 'mode', 'strict'],
    ['move', 'mode', 'strict'],
    ['supply', 'mode', 'halfstrict'],
    ['salesreturn', 'mode', 'soft'],
    ['customerorder', 'markingMode', 'strict'],
    ['customerorder', 'triggerStateIds', ['s1', 's2']],
    ['demand', 'dropCheckStateIds', []],
    ['customerorder', 'positiveStateId', 'co-ok'],
    ['customerorder', 'negativeStateId', ''],
    ['demand', 'negativeStateId', ''],
    ['move', 'logAttributeId', 'log-1'],
    ['customerorder', 'boundEntities', ['move', 'demand']],
    ['demand', 'boundEntities', []],
  ] as const)('%s.%s reads %j', (type, field, value) => {
    expect(rules.docs[type][field]).toEqual(value)
  })

  it('reads the account-wide fields', () => {
    expect(rules).toMatchObject({
      isDivideBundle: true,
      isWithSerialsOnly: false,
      cellsDefaultSort: 'desc',
      cellsStockDisplay: '',
      workerEmployeeIds: ['e1'],
      notChannelIds: [],
      popupAttributeIds: [],
    })
  })

  it.each([undefined, null, [], 'text', new Map()])('reads %j as settings without anything set', (raw) => {
    const empty = checkRulesFromSettings(raw)
    expect(empty.docs.supply).toMatchObject({ active: false, mode: 'soft', positiveStateId: '' })
    expect(mergeCheckRules(empty, raw)).toEqual({})
  })

  it('reads only own keys', () => {
    const raw = JSON.parse('{"__proto__": {"activeEntities": ["demand"]}}')
    expect(checkRulesFromSettings(raw).docs.demand.active).toBe(false)
    expect(checkRulesFromSettings(Object.create({ isDivideBundle: true })).isDivideBundle).toBe(false)
  })

  it.each([
    [true, true],
    [1, true],
    ['1', true],
    [false, false],
    [0, false],
    ['true', false],
    [2, false],
  ])('isDivideBundle %j reads %s', (value, on) => {
    expect(checkRulesFromSettings({ isDivideBundle: value }).isDivideBundle).toBe(on)
  })
})

describe('writing the rules back', () => {
  it('an unchanged model sends the raw object back as it came, and is not dirty', () => {
    const rules = checkRulesFromSettings(RAW)
    const sent = mergeCheckRules(rules, RAW)
    expect(sent).toEqual(RAW)
    expect(sent).not.toBe(RAW)
    expect(isCheckRulesDirty(rules, RAW)).toBe(false)
    expect(isCheckRulesDirty(checkRulesFromSettings(undefined), undefined)).toBe(false)
  })

  it('switching one type on keeps unknown keys and foreign entity names', () => {
    const sent = edited((r) => (r.docs.move.active = true))
    expect(sent.activeEntities).toEqual(['customerorder', 'retaildemand', 'demand', 'move'])
    expect(sent.webhookVersion).toBe(3)
    expect(sent.nested).toBe(RAW.nested)
    expect(isCheckRulesDirty(checkRulesFromSettings(sent), RAW)).toBe(true)
  })

  it('switching a type off removes only that type; back on appends it at the end', () => {
    const off = edited((r) => (r.docs.customerorder.active = false))
    expect(off.activeEntities).toEqual(['retaildemand', 'demand'])
    const on = edited((r) => (r.docs.customerorder.active = true), off)
    expect(on.activeEntities).toEqual(['retaildemand', 'demand', 'customerorder'])
  })

  it.each([
    [
      'a list that is not an array stays while its meaning holds',
      (r: CheckRules) => (r.docs.move.fastOpen = false),
      'triggerApplicableForEntities',
      'demand',
    ],
    [
      'an absent list stays absent',
      (r: CheckRules) => (r.docs.move.fastOpen = false),
      'fastOpenEntities',
      undefined,
    ],
    [
      'a null list becomes a list once it changes',
      (r: CheckRules) => (r.docs.move.fastClose = true),
      'fastCloseEntities',
      ['move'],
    ],
    [
      'a non-array list becomes the model',
      (r: CheckRules) => (r.docs.demand.triggerApplicable = true),
      'triggerApplicableForEntities',
      ['demand'],
    ],
  ])('%s', (_what, change, key, value) => {
    expect(edited(change)[key]).toEqual(value)
  })

  it.each([
    ['strict to halfstrict', 'demand', 'halfstrict', ['move'], ['move', 'supply', 'demand']],
    ['strict to soft', 'move', 'soft', ['demand'], ['supply']],
    ['halfstrict to strict', 'supply', 'strict', ['demand', 'move', 'supply'], ['move']],
    [
      'soft to halfstrict',
      'salesreturn',
      'halfstrict',
      ['demand', 'move'],
      ['move', 'supply', 'salesreturn'],
    ],
  ] as const)('mode %s rewrites both mode lists', (_what, type, mode, strict, halfstrict) => {
    const sent = edited((r) => (r.docs[type].mode = mode))
    expect([sent.strictEntities, sent.halfstrictEntities]).toEqual([strict, halfstrict])
    expect(checkRulesFromSettings(sent).docs[type].mode).toBe(mode)
  })

  it.each([
    ['cleared', '', null],
    ['changed', 'co-other', 'co-other'],
  ])('a positive status %s is written as %j', (_what, id, written) => {
    expect(edited((r) => (r.docs.customerorder.positiveStateId = id)).customerorderPositiveStateId).toBe(
      written,
    )
  })

  it('an unchanged single id keeps whatever the raw object held', () => {
    const raw = { demandPositiveStateId: 12, demandLogAttributeId: null }
    const sent = edited((r) => (r.docs.move.positiveStateId = 'm'), raw)
    expect(sent).toEqual({ ...raw, movePositiveStateId: 'm' })
  })

  it('never reads or writes a negative status for the customer order', () => {
    const sent = edited((r) => {
      r.docs.customerorder.negativeStateId = 'co-new'
      r.docs.demand.negativeStateId = 'de-new'
    })
    expect(sent.customerorderNegativeStateId).toBe('co-bad')
    expect(sent.demandNegativeStateId).toBe('de-new')
    expect(mergeCheckRules(checkRulesFromSettings({}), {})).not.toHaveProperty('customerorderNegativeStateId')
  })

  it.each([
    ['kept when they read the same', (r: CheckRules) => r, 'customerorderTriggerStateIds', ['s1', 5, 's2']],
    [
      'written when changed',
      (r: CheckRules) => r.docs.customerorder.triggerStateIds.pop(),
      'customerorderTriggerStateIds',
      ['s1'],
    ],
    [
      'written in place of a non-list',
      (r: CheckRules) => r.docs.demand.dropCheckStateIds.push('x'),
      'demandDropCheckStateIds',
      ['x'],
    ],
    [
      'bound types keep a foreign member while unchanged',
      (r: CheckRules) => r,
      'customerorderBoundEntities',
      ['move', 'supply', 'demand'],
    ],
    [
      'bound types written when changed',
      (r: CheckRules) => r.docs.customerorder.boundEntities.shift(),
      'customerorderBoundEntities',
      ['demand'],
    ],
    ['an account list with a non-string kept', (r: CheckRules) => r, 'workerEmployeeIds', ['e1', null]],
    [
      'an account list written when changed',
      (r: CheckRules) => r.notChannelIds.push('c2'),
      'notChannelIds',
      ['c2'],
    ],
  ])('id lists: %s', (_what, change, key, value) => {
    expect(edited((r) => void change(r))[key]).toEqual(value)
  })

  it.each([
    ['"1" stays "1" while on', '1', true, '1'],
    ['1 stays 1 while on', 1, true, 1],
    ['"1" switched off writes false', '1', false, false],
    ['absent switched on writes true', undefined, true, true],
    ['absent left off stays absent', undefined, false, undefined],
  ])('isDivideBundle %s', (_what, stored, on, written) => {
    const raw = stored === undefined ? {} : { isDivideBundle: stored }
    expect(edited((r) => (r.isDivideBundle = on), raw).isDivideBundle).toBe(written)
  })

  it.each([
    [
      'an unknown value stays while the model reads ""',
      { cellsStockDisplay: 'everywhere' },
      '',
      'everywhere',
    ],
    ['"" over a value writes null', { cellsStockDisplay: 'cell' }, '', null],
    ['a new value is written', {}, 'both', 'both'],
  ] as const)('stock display: %s', (_what, raw, chosen, written) => {
    expect(edited((r) => (r.cellsStockDisplay = chosen), raw).cellsStockDisplay).toBe(written)
  })

  it('a type in both mode lists stays there while it stays strict', () => {
    const raw = { strictEntities: ['demand'], halfstrictEntities: ['demand'] }
    const rules = checkRulesFromSettings(raw)
    expect(rules.docs.demand.mode).toBe('strict')
    expect(isCheckRulesDirty(rules, raw)).toBe(false)
    rules.docs.demand.mode = 'soft'
    expect(mergeCheckRules(rules, raw)).toEqual({ strictEntities: [], halfstrictEntities: [] })
  })

  it('model to settings and back gives the same model', () => {
    const rules = checkRulesFromSettings(RAW)
    rules.docs.internalorder = {
      ...rules.docs.internalorder,
      active: true,
      fastOpen: true,
      mode: 'halfstrict',
      markingMode: 'strict',
      triggerStateIds: ['t'],
      positiveStateId: 'p',
      negativeStateId: 'n',
      employeeAttributeId: 'e',
    }
    rules.docs.customerorder.boundEntities = ['demand', 'move']
    rules.isWithSerialsOnly = true
    rules.cellsDefaultSort = 'asc'
    rules.popupAttributeIds = ['a1', 'a2']
    const sent = mergeCheckRules(rules, RAW)
    expect(checkRulesFromSettings(sent)).toEqual(rules)
    expect(isCheckRulesDirty(rules, sent)).toBe(false)
  })
})
