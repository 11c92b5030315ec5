// The Ozon rules: recognising posting numbers, matching postings to
// documents, the texts of refusals and of the shops, and the label retry.
import { describe, expect, it, vi } from 'vitest'
import type { StockDocument } from '../documents/records'
import { labelRefusalText, prefetchDecision, productLabelProblem, shipAnswer } from './answers'
import { askLabelUntilReady } from './labelRetry'
import { matchPostings, ozonProbeView, parsePostings, postingNumberOf, postingsSummary } from './postings'
import { ozonPrintTarget } from './printTarget'
import { maskClientId, ozonStores, refreshSecondsLeft, shopSaveNote, validateShopForm } from './shops'
import { defaultSettings } from '../settings/model'

describe('posting numbers', () => {
  it.each([
    ['Заказ 12345678-0001-1', '12345678-0001-1'],
    ['12345678-0001-12', '12345678-0001-12'],
    ['123456-0001-1 и 87654321-0002-1', '123456-0001-1'],
    ['12345678901234-0001-1', '12345678901234-0001-1'],
    ['123-0001-1', null],
    ['1234567890123456-0001-1', null],
    ['12345678-0001-123', null],
    ['12345678-001-1', null],
    ['00042', null],
  ])('%s → %s', (text, posting) => {
    expect(postingNumberOf(text)).toBe(posting)
  })
})

describe('parsePostings', () => {
  it('takes either spelling, trims the number and drops what is not a posting', () => {
    expect(
      parsePostings([
        { posting_number: ' 12345678-0001-1 ', status: 'awaiting_packaging', label_url: 'https://x/1.pdf' },
        { postingNumber: '12345678-0002-1', status: 7, labelUrl: '' },
        { postingNumber: '   ' },
        { status: 'awaiting_packaging' },
        'junk',
        null,
      ]),
    ).toEqual([
      { postingNumber: '12345678-0001-1', status: 'awaiting_packaging', labelUrl: 'https://x/1.pdf' },
      { postingNumber: '12345678-0002-1', status: '', labelUrl: null },
    ])
    expect(parsePostings({ postings: [] })).toEqual([])
  })
})

describe('matchPostings and the summary', () => {
  const documents = [
    { id: 'a', number: 'Заказ 12345678-0001-1' },
    { id: 'b', number: '12345678-0002-1' },
    { id: 'c', number: '12345678-0009-1' },
    { id: 'd', number: '00042' },
  ]
  const postings = parsePostings([
    { postingNumber: '12345678-0001-1' },
    { postingNumber: '12345678-0002-1' },
    { postingNumber: '99999999-0001-1' },
  ])

  it('matches by the posting number in the document number and counts the rest', () => {
    const match = matchPostings(documents, postings)
    expect([...match.matched.keys()]).toEqual(['a', 'b'])
    expect(match.withoutPosting).toBe(1)
    expect(match.withoutDocument).toBe(1)
    expect(postingsSummary(match.matched.size, match.withoutDocument)).toBe(
      'Найдено 2 заказа Ozon, этикетки запрашиваются при сборке, 1 без отгрузки в МоемСкладе',
    )
  })

  it.each([
    [0, 0, 'Заказов Ozon, ожидающих сборку, не нашлось'],
    [0, 11, 'Ozon отдал 11 заказов, но ни один не совпал с отгрузками в списке — проверьте склад и дату'],
    [21, 0, 'Найдено 21 заказ Ozon, этикетки запрашиваются при сборке'],
  ])('summary of %i matched and %i without document', (m, k, text) => {
    expect(postingsSummary(m, k)).toBe(text)
  })
})

describe('labelRefusalText', () => {
  it.each([
    [
      { errorCode: 'quota' },
      'Этикетку напечатать не удалось. Сервер ответил «quota» — этого ответа приложение пока не знает, покажите код поддержке',
    ],
    [{ errorCode: 'лимит исчерпан' }, 'лимит исчерпан'],
    [
      { error: 'no-integration' },
      'Магазин Ozon не подключен — подключите его в личном кабинете, раздел «Маркетплейсы»',
    ],
    [{ errorCode: 'ozon-error' }, 'Ozon ответил ошибкой. Попробуйте через минуту'],
    [{ errorCode: 'ozon-error', error: 'timeout.', message: 'timeout ;' }, 'Ozon не отдал этикетку: timeout'],
    [{ errorCode: 'ozon-error', message: 'Ozon не отдал этикетку: 500' }, 'Ozon не отдал этикетку: 500'],
    [{ errorCode: 'bad-request', error: 'Нет номера.', message: 'Повторите' }, 'Нет номера. Повторите'],
    // Without a code the error is the code itself, and only the message counts as words.
    [{ error: 'pending-timeout', message: '' }, 'Ozon не приготовил этикетку за минуту. Попробуйте еще раз'],
  ])('%j', (answer, text) => {
    expect(labelRefusalText(answer)).toBe(text)
  })

  // A run of blanks once cost the final-stop trim a pass over the run from
  // each of its blanks: a megabyte of them froze the page.
  const BLANKS = ' '.repeat(1024 * 1024)
  it.each([
    [
      'the words',
      { errorCode: 'ozon-error', message: `Ozon:${BLANKS}нет этикетки.` },
      'Ozon не отдал этикетку: Ozon:',
    ],
    ['the error beside a code', { errorCode: 'quota', error: `лимит${BLANKS};` }, 'лимит'],
    ['the error alone', { error: `лимит${BLANKS}исчерпан` }, 'лимит'],
  ])('a megabyte of blanks in %s is cut to a message', (_where, answer, start) => {
    const text = labelRefusalText(answer)
    expect(text.startsWith(start)).toBe(true)
    expect(text.endsWith('…')).toBe(true)
    expect(text.length).toBeLessThanOrEqual(1000 + 'Ozon не отдал этикетку: '.length)
  })
})

describe('shipAnswer', () => {
  it.each([
    [null, false, 'Сервер не ответил'],
    [{}, true, ''],
    [{ errorCode: 'wrong-status', error: 'already' }, true, ''],
    [{ error: ' Отправление отменено ' }, false, 'Отправление отменено'],
    [{ error: 'cancelled', message: 'Покупатель отменил заказ' }, false, 'Покупатель отменил заказ'],
    [{ errorCode: 'ozon-error' }, false, 'Ozon не принял отправление. Попробуйте еще раз'],
    [{ errorCode: 'other' }, false, 'Не удалось передать отправление в Ozon'],
  ])('%j', (answer, shipped, text) => {
    expect(shipAnswer(answer)).toEqual({ shipped, text })
  })
})

describe('productLabelProblem', () => {
  it.each([
    [{ labelUrl: 'https://x/1.pdf' }, null],
    [{ errorCode: 'no-barcode' }, 'У товара «Кружка» в Ozon нет штрихкода'],
    [{ errorCode: 'product-not-found', labelUrl: 'https://x' }, 'Товар «Кружка» не найден в Ozon'],
    [{ errorCode: 'x', error: 'нет доступа' }, 'Товар «Кружка»: нет доступа'],
    [{ error: 'broken' }, 'Не удалось получить этикетку товара «Кружка»'],
  ])('%j', (answer, problem) => {
    expect(productLabelProblem(answer, 'Кружка')).toBe(problem)
  })
})

describe('prefetchDecision', () => {
  const base = {
    inShell: true,
    autoPrint: false,
    labelsPrinted: false,
    askedAt: undefined,
    now: 100_000,
    posting: null,
    number: '12345678-0001-1',
  }
  it.each([
    ['auto-printing off and nothing printed yet', {}, 'skip'],
    ['after the first printed label', { labelsPrinted: true }, 'match'],
    ['asked 30 s ago', { autoPrint: true, askedAt: 70_000 }, 'skip'],
    ['asked a minute ago', { autoPrint: true, askedAt: 40_000 }, 'match'],
    [
      'a posting without link',
      { autoPrint: true, posting: { postingNumber: 'p', status: '', labelUrl: null } },
      'request',
    ],
    [
      'a posting with link',
      { autoPrint: true, posting: { postingNumber: 'p', status: '', labelUrl: 'u' } },
      'skip',
    ],
    ['outside the shell', { autoPrint: true, inShell: false }, 'skip'],
    ['a number without posting', { autoPrint: true, number: '00042' }, 'skip'],
  ] as const)('%s', (_, change, decision) => {
    expect(prefetchDecision({ ...base, ...change })).toBe(decision)
  })
})

describe('the label retry', () => {
  it('asks 6 times in all, waiting the service’s retryAfterSec between, then gives the last answer', async () => {
    const notReady = { errorCode: 'label-not-ready', retryAfterSec: 2 }
    const ask = vi.fn(async () => notReady)
    const waits: number[] = []
    const answer = await askLabelUntilReady(ask, undefined, async (ms) => void waits.push(ms))
    expect(ask).toHaveBeenCalledTimes(6)
    expect(waits).toEqual([2000, 2000, 2000, 2000, 2000])
    expect(answer).toBe(notReady)
  })

  it.each([
    [0, 5000],
    ['2', 5000],
    [1.5, 1500],
  ])('retryAfterSec %j waits %i ms and stops at the first ready answer', async (retryAfterSec, ms) => {
    const answers = [{ errorCode: 'label-not-ready', retryAfterSec }, { labelUrl: 'https://x/1.pdf' }]
    const waits: number[] = []
    const answer = await askLabelUntilReady(
      async () => answers.shift()!,
      undefined,
      async (w) => void waits.push(w),
    )
    expect(waits).toEqual([ms])
    expect(answer).toEqual({ labelUrl: 'https://x/1.pdf' })
  })
})

describe('ozonPrintTarget', () => {
  const print = {
    ...defaultSettings().print,
    printerName: 'Chosen',
    widthMm: 58,
    registered: { printerId: 'pp-1', name: 'Shop', comment: '' },
    profiles: { Shop: { ...defaultSettings().print, widthMm: 100, heightMm: 150 } },
  }

  it('prints on the registered shop printer in its own format', () => {
    const target = ozonPrintTarget('pp-1', print)
    expect(target.printerName).toBe('Shop')
    expect(target.format.widthMm).toBe(100)
    expect(target.foreignPrinterId).toBeUndefined()
  })

  it('prints a label of another print point on the chosen printer and names the stranger', () => {
    expect(ozonPrintTarget('pp-9', print)).toMatchObject({
      printerName: 'Chosen',
      format: { widthMm: 58 },
      foreignPrinterId: 'pp-9',
    })
    expect(ozonPrintTarget(undefined, print)).toEqual({
      printerName: 'Chosen',
      format: expect.objectContaining({ widthMm: 58 }),
    })
  })
})

describe('ozonProbeView', () => {
  it('lists 5 of 7 waiting postings and the rest as a count', () => {
    const postings = Array.from({ length: 7 }, (_, i) => ({
      postingNumber: `1234567${i}-0001-1`,
      status: 'awaiting_packaging',
    }))
    const view = ozonProbeView({ postings, incomplete: true })
    expect(view.text).toBe(
      'Связь есть: в ожидании сборки — 7 заказов, показаны не все — Ozon отдал первую страницу',
    )
    expect(view.rows).toHaveLength(5)
    expect(view.rows[0]).toEqual({ postingNumber: '12345670-0001-1', status: 'ожидает сборки' })
    expect(view.more).toBe(2)
  })

  it.each([
    [{ error: 'boom' }, 'error', 'Ozon не ответил: boom'],
    [
      { configured: false },
      'warning',
      'Магазин Ozon не подключен — ключи вводятся в личном кабинете, в настройках аккаунта',
    ],
    [{ postings: [] }, 'ok', 'Связь есть, заказов в ожидании сборки сейчас нет'],
  ])('%j', (answer, tone, text) => {
    expect(ozonProbeView(answer)).toMatchObject({ tone, text, more: 0 })
  })
})

describe('shops', () => {
  it.each([
    ['', ''],
    ['1', '•'],
    ['12', '••'],
    ['123456', '••••56'],
    [' 7 ', '•'],
  ])('maskClientId(%j) is %j', (id, masked) => {
    expect(maskClientId(id)).toBe(masked)
  })

  it.each([
    [
      { clientId: '', apiKey: '' },
      { clientId: 'Введите Client-Id', apiKey: 'Введите Api-Key' },
    ],
    [
      { clientId: '12a', apiKey: 'ab cd' },
      { clientId: 'Client-Id состоит только из цифр', apiKey: 'В Api-Key не должно быть пробелов' },
    ],
    [
      { clientId: ' 123 ', apiKey: ' key ' },
      { clientId: '', apiKey: '' },
    ],
  ])('validateShopForm %j', (form, errors) => {
    expect(validateShopForm({ title: '', ...form })).toEqual(errors)
  })

  it.each([
    [{ saved: true, warning: 'Склад не выбран' }, false, 'warning', 'Магазин сохранен. Склад не выбран'],
    [{ saved: true, warning: 'Склад не выбран' }, true, 'ok', 'Магазин сохранен, ключи проверены'],
    [{ saved: false }, false, 'error', 'Сервер не подтвердил сохранение. Попробуйте еще раз'],
    [{ error: 'МойСклад не подключён' }, false, 'error', 'Для этого нужен МойСклад'],
    [{ error: `${'x'.repeat(5000)}` }, false, 'error', `${'x'.repeat(999)}…`],
    [{ saved: true, warning: 'y'.repeat(5000) }, false, 'warning', `Магазин сохранен. ${'y'.repeat(999)}…`],
  ])('shopSaveNote %j standalone %s', (answer, standalone, tone, text) => {
    expect(shopSaveNote(answer, standalone)).toEqual({ tone, text })
  })

  it('names the shops of the shipments, a real title replacing a placeholder', () => {
    const doc = (id: string, storeTitle?: string) => ({ id, storeTitle }) as StockDocument
    expect(
      ozonStores([
        doc('ozon:555:1'),
        doc('ozon:555:2', ' Мой магазин '),
        doc('ozon:777:3'),
        doc('ozon:555:4', 'Другое'),
      ]),
    ).toEqual([
      { clientId: '555', title: 'Мой магазин' },
      { clientId: '777', title: 'Магазин 777' },
    ])
  })

  it.each([
    [null, 0],
    [0, 60],
    [500, 61],
    [-60_000, 0],
  ])('refreshSecondsLeft of a load at %j ms, at 60 s', (loadedAt, left) => {
    expect(refreshSecondsLeft(loadedAt, 60_000)).toBe(left)
  })
})
