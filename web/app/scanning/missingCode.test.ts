// @vitest-environment happy-dom
// The missing-code lookup against the stand-in service over a real connection.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useSocketStore } from '../realtime'
import { connectTo, standInForFile, waitFor } from '../../test-support/standIn'
import { GS } from './markCode'
import { createMissingCodeLookup, type LocalItem } from './missingCode'

const service = await standInForFile()
beforeEach(async () => {
  await connectTo(service)
  service.assortment({
    items: [
      { barcodes: ['04601234567890'], name: 'Молоко 1л', article: 'MLK-1' },
      { barcodes: ['4607000000005'], name: 'Чай' },
    ],
  })
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

const asked = () =>
  service
    .received()
    .filter((m) => m.c === 'barcodeCheck')
    .map((m) => m.p.barcode)

function lookupWith(local: Record<string, LocalItem> = {}) {
  return createMissingCodeLookup({
    findLocal: async (code) => local[code] ?? null,
    isConnected: () => useSocketStore().isConnected,
  })
}

const same = () => 1

describe('the missing-code lookup', () => {
  it.each([
    [
      'a good with an article',
      '04601234567890',
      'Нет в документе, но в номенклатуре есть: Молоко 1л (MLK-1)',
    ],
    ['a good without an article', '4607000000005', 'Нет в документе, но в номенклатуре есть: Чай'],
    [
      'a mark, asked by its GTIN',
      `0104601234567890215abcdEFGH1234${GS}93abcd`,
      'Нет в документе, но в номенклатуре есть: Молоко 1л (MLK-1)',
    ],
    [
      'an unknown code',
      '2999999999990',
      'В номенклатуре код не найден. Попробуйте найти на товаре другой код',
    ],
  ])('tells about %s', async (_what, code, text) => {
    expect(await lookupWith().lookup(`  ${code}`, 1, same)).toBe(text)
  })

  it('asks a mark by its GTIN without leading zeros', async () => {
    await lookupWith().lookup(`0104601234567890215abcd`, 1, same)
    expect(asked()).toEqual(['4601234567890'])
  })

  it('tells when the assortment could not answer', async () => {
    service.script('barcodeCheck', [
      { payload: { error: 'upstream down' } },
      { payload: { errorCode: 'busy' } },
    ])
    const lookup = lookupWith()
    expect(await lookup.lookup('1', 1, same)).toBe('Код проверить не удалось — справочник не ответил')
    expect(await lookup.lookup('2', 1, same)).toBe('Код проверить не удалось — справочник не ответил')
  })

  it("cuts the service's name and article of a megabyte to their fields' lengths", async () => {
    service.script('barcodeCheck', [
      { payload: { found: true, name: 'С'.repeat(1 << 20), article: 'A'.repeat(1 << 20) } },
    ])
    expect(await lookupWith().lookup('1', 1, same)).toBe(
      `Нет в документе, но в номенклатуре есть: ${'С'.repeat(254)}… (${'A'.repeat(127)}…)`,
    )
  })

  it.each([
    [{ name: 'Сыр', article: 'S-1', code: 'C-1' }, 'Нет в документе, но в номенклатуре есть: Сыр (S-1)'],
    [{ name: 'Сыр', code: 'C-1' }, 'Нет в документе, но в номенклатуре есть: Сыр (C-1)'],
    [{ name: '' }, 'Нет в документе, но в номенклатуре есть: товар без названия'],
  ])('answers from the on-device copy without asking the service: %o', async (item, text) => {
    const lookup = lookupWith({ [`${GS}x-1`]: item })
    expect(await lookup.lookup(`${GS}x-1`, 1, same)).toBe(text)
    expect(asked()).toEqual([])
  })

  it('asks 30 distinct keys and no more, and never one key twice', async () => {
    const lookup = lookupWith()
    for (let i = 0; i < 30; i++) await lookup.lookup(`code-${i}`, 1, same)
    await lookup.lookup('code-0', 1, same)
    expect(await lookup.lookup('code-30', 1, same)).toBeNull()
    expect(asked()).toEqual(Array.from({ length: 30 }, (_, i) => `code-${i}`))
    // A new document opens the screen's count afresh.
    lookup.reset()
    await lookup.lookup('code-30', 1, same)
    expect(asked()).toHaveLength(31)
  })

  it.each(['assortment-off', 'ms-rate-limited'])('falls silent after the stop code %s', async (errorCode) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    service.script('barcodeCheck', [{ payload: { error: 'stop', errorCode } }])
    const lookup = lookupWith()
    expect(await lookup.lookup('1', 1, same)).toBeNull()
    expect(warn).toHaveBeenCalledWith('[номенклатура] сервер попросил не спрашивать — до перезапуска молчим')
    lookup.reset()
    expect(await lookup.lookup('2', 1, same)).toBeNull()
    expect(asked()).toEqual(['1'])
  })

  it('drops an answer that arrives after the next scan', async () => {
    service.script('barcodeCheck', [{ payload: { found: true, name: 'Чай' }, delayMs: 200 }])
    let seq = 7
    const pending = lookupWith().lookup('4607000000005', 7, () => seq)
    await waitFor(() => asked().length === 1, 'the question')
    seq = 8
    expect(await pending).toBeNull()
  })

  it('drops an on-device hit that comes after the next scan', async () => {
    let seq = 1
    const lookup = createMissingCodeLookup({
      findLocal: async () => {
        seq = 2
        return { name: 'Сыр' }
      },
      isConnected: () => true,
    })
    expect(await lookup.lookup('x', 1, () => seq)).toBeNull()
  })

  it('asks nothing offline, and asks the key once connected again', async () => {
    const store = useSocketStore()
    service.setOffline(true)
    await waitFor(() => !store.isConnected, 'going offline')
    const lookup = lookupWith()
    expect(await lookup.lookup('4607000000005', 1, same)).toBeNull()
    service.setOffline(false)
    await waitFor(() => store.isConnected, 'reconnect')
    expect(asked()).toEqual([])
    expect(await lookup.lookup('4607000000005', 1, same)).toBe('Нет в документе, но в номенклатуре есть: Чай')
  })

  it('leaves the not-found message when the service does not answer in 10 s, and does not ask again', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    service.script('barcodeCheck', [{ drop: true }])
    const lookup = lookupWith()
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const pending = lookup.lookup('4607000000005', 1, same)
    await waitFor(() => asked().length === 1, 'the question')
    await vi.advanceTimersByTimeAsync(10_000)
    expect(await pending).toBeNull()
    expect(warn.mock.calls[0]?.[0]).toBe('[номенклатура] код проверить не удалось:')
    expect(await lookup.lookup('4607000000005', 1, same)).toBeNull()
    expect(asked()).toHaveLength(1)
  })

  it('ignores an empty code', async () => {
    expect(await lookupWith().lookup('   ', 1, same)).toBeNull()
    expect(asked()).toEqual([])
  })
})
