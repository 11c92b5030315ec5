// Product groups, the place-of-activity checks and the token row's rules.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { czReadiness } from './czReadiness'
import { innFieldError } from './czSettings'
import { currentStand, standSwitchReveal, type TapCounter } from './czStand'
import { tokenDuration, tokenStatusText } from './czToken'
import { fiasReportText, isFiasId, placeOfActivityCheck } from './fias'
import {
  normalizeProductGroups,
  productGroupLabel,
  productGroupTable,
  productGroupsSummary,
  searchProductGroups,
  toggleProductGroup,
} from './productGroups'
import { formatSignLogTime } from './signLog'

afterEach(() => vi.restoreAllMocks())

describe('product groups', () => {
  it('keeps the 48 groups in the screen order', () => {
    expect(productGroupTable).toHaveLength(48)
    expect(productGroupTable[0]!.code).toBe('lp')
    expect(productGroupTable.at(-1)!.code).toBe('pyrotechnics')
    expect(new Set(productGroupTable.map((g) => g.code)).size).toBe(48)
  })

  it.each([
    ['', 48],
    ['ё', productGroupTable.filter((g) => `${g.label} ${g.hint ?? ''}`.toLowerCase().includes('е')).length],
    ['shoe', ['shoes']],
    ['  МОЛОКО ', ['milk']],
    ['вейп', ['ncp', 'nicotindev']],
    ['пельмЁни', ['frozen']],
    ['zzz', []],
  ])('search %j', (query, expected) => {
    const found = searchProductGroups(query)
    if (typeof expected === 'number') expect(found).toHaveLength(expected)
    else expect(found.map((g) => g.code)).toEqual(expected)
  })

  it('toggles, names and summarises the choice', () => {
    expect(toggleProductGroup(['milk', 'water'], 'milk')).toEqual(['water'])
    expect(toggleProductGroup(['water'], 'milk')).toEqual(['water', 'milk'])
    expect(productGroupLabel('nope')).toBe('')
    expect(productGroupsSummary([])).toBe('Не выбрана')
    expect(productGroupsSummary(['nope'])).toBe('Не выбрана')
    expect(productGroupsSummary(['shoes'])).toBe('Обувь')
    expect(productGroupsSummary(['shoes', 'milk', 'water'])).toBe('Обувь и еще 2')
  })

  it('loads ["bad", "bio", "xyz"] as ["bio"] with one line for "xyz"', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    expect(normalizeProductGroups(['bad', 'bio', 'xyz'], undefined)).toEqual(['bio'])
    expect(warn.mock.calls).toEqual([['[группы] неизвестная товарная группа «xyz» отброшена']])
  })
})

const FIAS = '0c5b2444-70a0-4932-980c-b4dc0d3f02b5'

describe('place of activity', () => {
  it.each([
    [FIAS, true],
    [` ${FIAS.toUpperCase()} `, true],
    [FIAS.replaceAll('-', ''), false],
    [`${FIAS}0`, false],
    ['г. Москва, ул. Ленина, 1', false],
  ])('isFiasId(%j) is %s', (text, ok) => {
    expect(isFiasId(text)).toBe(ok)
  })

  it.each([
    [[], FIAS, false, 'Товарная группа не выбрана — без нее Честный Знак не примет вывод из оборота'],
    [
      ['milk', 'shoes'],
      '  ',
      false,
      'Для группы «Молочная продукция» нужен код ФИАС — адрес места, где стоит этот компьютер. Возьмите его в личном кабинете Честного Знака',
    ],
    [['shoes', 'milk'], ` ${FIAS} `, true, `Готово: Обувь и еще 1, ФИАС ${FIAS}`],
    [
      ['shoes'],
      'Москва, Ленина 1',
      false,
      'Код ФИАС должен выглядеть так: 0c5b2444-70a0-4932-980c-b4dc0d3f02b5. Проверьте, не попал ли в поле адрес вместо кода',
    ],
  ])('groups %j with %j', (groups, fias, ok, message) => {
    expect(placeOfActivityCheck(groups, fias)).toEqual({ ok, message })
  })

  it.each([
    [undefined, undefined],
    [{ error: 'forbidden' }, { ok: false, message: 'Сервер не принял код: forbidden' }],
    [
      { fiasId: '11111111-2222-3333-4444-555555555555' },
      {
        ok: true,
        message:
          'Код передан, но вывод пойдет по адресу из настроек организации — он главнее кода с устройства',
      },
    ],
    [{ fiasId: FIAS }, { ok: true, message: 'Код передан на сервер' }],
    [{}, { ok: true, message: 'Код передан на сервер' }],
  ])('report answer %j', (answer, text) => {
    expect(fiasReportText(answer, FIAS)).toEqual(text)
  })
})

describe('czReadiness', () => {
  const ready = { online: true, cryptoAvailable: true, thumbprint: 'ab', consentGranted: true }
  it.each([
    [{ online: false, cryptoAvailable: false }, 'Нет связи с сервером — в Честный Знак ходит он'],
    [{ cryptoAvailable: false, thumbprint: null }, 'КриптоПро не найден — подписывать нечем'],
    [{ thumbprint: null, consentGranted: false }, 'Сертификат не выбран'],
    [{ consentGranted: false }, 'Нет разрешения на подпись — выдайте его выше'],
  ])('%j', (change, message) => {
    expect(czReadiness({ ...ready, ...change })).toEqual({ ready: false, message })
  })
  it('is ready with everything in place', () => {
    expect(czReadiness(ready)).toEqual({ ready: true })
  })
})

describe('token status line', () => {
  const now = new Date('2026-03-10T12:00:00Z')
  const token = { hasToken: true, expireDate: null, inn: null, stand: null, error: null }
  const at = (iso: string) => formatSignLogTime(iso)
  it.each([
    [null, 'Неизвестно — сервер еще не ответил'],
    [{ ...token, hasToken: false, error: 'Нет связи с сервером' }, 'Нет связи с сервером'],
    [{ ...token, hasToken: false }, 'Токен не получен'],
    [{ ...token, inn: '7701234567', stand: 'sandbox' }, 'Токен получен · ИНН 7701234567 · демо-стенд'],
    [{ ...token, expireDate: 'soon' }, 'Токен получен'],
    [{ ...token, expireDate: '2026-03-10T11:00:00Z' }, `Токен истек ${at('2026-03-10T11:00:00Z')}`],
    [
      { ...token, expireDate: '2026-03-10T22:05:00Z', inn: '500100732259' },
      `Действует до ${at('2026-03-10T22:05:00Z')} · осталось 10 ч 5 мин · ИНН 500100732259`,
    ],
  ])('%j', (status, text) => {
    expect(tokenStatusText(status, now)).toBe(text)
  })

  it.each([
    [59_999, 'меньше минуты'],
    [60_000, '1 мин'],
    [3_599_999, '59 мин'],
    [3_600_000, '1 ч 0 мин'],
    [86_400_000 * 3 + 5, '3 дн'],
  ])('%i ms left reads %s', (ms, text) => {
    expect(tokenDuration(ms)).toBe(text)
  })
})

describe('stand switch', () => {
  const tap = (taps: number[]) => {
    let counter: TapCounter = { count: 0, lastAt: 0 }
    return taps.map((t) => {
      const step = standSwitchReveal(counter, t)
      counter = step.counter
      return step.revealed
    })
  }
  it('reveals on the tenth tap within 3 s of the one before', () => {
    const nine = Array.from({ length: 9 }, (_, i) => 10_000 + i * 200)
    expect(tap(nine).some(Boolean)).toBe(false)
    expect(tap([...nine, nine.at(-1)! + 3000]).at(-1)).toBe(true)
  })
  it('starts the count anew after a pause of more than 3 s', () => {
    const nine = Array.from({ length: 9 }, (_, i) => 10_000 + i * 200)
    const late = nine.at(-1)! + 3001
    expect(tap([...nine, late]).at(-1)).toBe(false)
    expect(tap([...nine, late, ...Array.from({ length: 9 }, (_, i) => late + (i + 1) * 100)]).at(-1)).toBe(
      true,
    )
  })
  it('reads the current stand from the token status', () => {
    expect([currentStand('sandbox'), currentStand('prod'), currentStand(null)]).toEqual([
      'sandbox',
      'prod',
      'prod',
    ])
  })
})

describe('account INN field', () => {
  it.each([
    ['', null],
    ['7701234567', null],
    ['771234567890', null],
    ['77012345678', 'В ИНН 10 цифр у организации или 12 у предпринимателя'],
    ['77O1234567', 'ИНН состоит только из цифр'],
  ])('%j', (text, error) => {
    expect(innFieldError(text)).toBe(error)
  })
})
