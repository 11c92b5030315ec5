import { describe, expect, it } from 'vitest'
import { buildPayload, catalogue, hasValue, pushAliases, type MessageName } from './catalogue'

const names = Object.keys(catalogue) as MessageName[]

describe('catalogue', () => {
  it('holds every entry once, 91 in all, each waiting entry with a reply and a limit', () => {
    expect(names).toHaveLength(91)
    for (const name of names) {
      const entry = catalogue[name]
      const waits = entry.kind === 'request' || entry.kind === 'paged'
      expect([name, entry.reply !== null, entry.limitMs !== null]).toEqual([name, waits, waits])
    }
  })

  it.each([
    ['workerAuth', 'workerAuthEnd'],
    ['refreshDeviceJwt', 'refreshDeviceJwtEnd'],
    ['getDocumentList', 'documentList.result'],
    ['deviceLogout', 'deviceLogout.result'],
    ['documentStart', 'documentStart.result'],
    ['tsdPing', null],
    ['checkMarks', null],
    ['claimSupportCode', null],
  ] as const)('%s is answered by %s', (name, reply) => {
    expect(catalogue[name].reply).toBe(reply)
  })

  it('delivers both names of the two doubled pushes to one handler', () => {
    expect(pushAliases['printLabel.push']).toEqual(['printLabel.push', 'printLabel'])
    expect(pushAliases['supportDiagnose.push']).toEqual(['supportDiagnose.push', 'supportDiagnose'])
    expect(catalogue.printLabel.kind).toBe('push')
    expect(catalogue.supportDiagnose.kind).toBe('push')
  })
})

describe('the "?" rule', () => {
  it.each([
    ['', false],
    ['x', true],
    [[], false],
    [['a'], true],
    [true, true],
    [false, true],
    [null, false],
    [undefined, false],
    [0, false],
    [-1, false],
    [3, true],
    [Number.NaN, false],
    [{}, false],
    [{ queued: true }, true],
    [' ', true],
  ])('%j counts as given: %s', (value, given) => {
    expect(hasValue(value)).toBe(given)
  })

  it('keeps the listed order, sends optional keys only with a value and required keys always', () => {
    const payload = buildPayload('documentPositionQuantity', {
      confirmOver: false,
      reason: '',
      quantity: 0,
      positionId: 'p',
      type: 't',
      documentId: 'd',
    })
    expect(Object.entries(payload)).toEqual([
      ['documentId', 'd'],
      ['type', 't'],
      ['positionId', 'p'],
      ['quantity', 0],
      ['confirmOver', false],
    ])
    expect(buildPayload('msReferenceGet', { kinds: ['a'], docTypes: ['x'], refresh: true })).toEqual({
      kinds: ['a'],
      docTypes: ['x'],
      refresh: true,
    })
  })

  it('sends the caller record unchanged where the catalogue says so', () => {
    const record = { warehouse: 'w', anything: false }
    expect(buildPayload('ozonPostings', record)).toEqual(record)
  })

  it('refuses a key the entry does not list', () => {
    expect(() => buildPayload('roleSwitch', { role: 'x', roles: [] })).toThrow(/roles/)
  })
})
