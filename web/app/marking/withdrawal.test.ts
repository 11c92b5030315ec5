// The withdrawal question, its payload, the records kept and the texts that explain them.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  codeWord,
  withdrawAskBeforeFinish,
  withdrawNoticeText,
  withdrawOutcomeNotice,
  withdrawPayload,
  withdrawSettingStatus,
  withdrawWaitText,
  type WithdrawOutcome,
} from './withdrawalRules'
import { receiveWithdrawNotice } from './withdrawAsk'
import {
  NOTICE_KEY,
  OUTCOME_KEY,
  WITHDRAW_WORD_LIFETIME_MS,
  dropWithdrawWords,
  lastWithdrawNotice,
  lastWithdrawOutcome,
  rememberWithdrawNotice,
  rememberWithdrawOutcome,
} from './withdrawRecords'

beforeEach(() => localStorage.clear())
afterEach(() => {
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

const asking = { withdrawOnRetail: true, askBeforeWithdraw: true }

describe('the question before finishing', () => {
  it.each([
    [1, 'код'],
    [2, 'кода'],
    [5, 'кодов'],
    [11, 'кодов'],
    [12, 'кодов'],
    [14, 'кодов'],
    [21, 'код'],
    [22, 'кода'],
    [111, 'кодов'],
    [0, 'кодов'],
  ])('%i reads %s', (n, word) => expect(codeWord(n)).toBe(word))

  it('asks about 3 of 5 codes on a shipment and names the 2 that failed', () => {
    const reasons = ['Код списан', 'Код уже выведен из оборота']
    expect(withdrawAskBeforeFinish(asking, { marks: 5, bad: 2, badReasons: reasons }, 'shipment')).toEqual({
      title: 'Вывести коды из оборота?',
      text: 'Покупатель — физическое лицо: 3 кода будут выведены из оборота как дистанционная продажа.',
      note: '2 кода выводить не будем: списан, уже выведен из оборота.',
      confirm: 'Вывести',
      decline: 'Не выводить',
    })
  })

  it('counts equal messages, the most frequent first, ties in order of appearance', () => {
    const reasons = ['Код уже выведен из оборота', 'Код списан', 'Код нельзя отгружать', 'Код списан']
    const question = withdrawAskBeforeFinish(asking, { marks: 5, bad: 4, badReasons: reasons })
    expect(question?.note).toBe(
      '4 кода выводить не будем: списан — 2, уже выведен из оборота, нельзя отгружать.',
    )
    expect(question?.text).toContain(': 1 код будет выведен из оборота')
  })

  it('says why without messages, and never counts below zero', () => {
    const question = withdrawAskBeforeFinish(asking, { marks: 1, bad: 2, badReasons: [] }, undefined)
    expect(question?.note).toBe('2 кода выводить не будем: проверка Честного Знака их не пропустила.')
    expect(question?.text).toContain(': 0 кодов будут выведены')
    expect(withdrawAskBeforeFinish(asking, { marks: 1, bad: 0, badReasons: [] })?.note).toBeUndefined()
  })

  it.each([
    ['withdrawal off', { askBeforeWithdraw: true }, 3, 'shipment'],
    ['not asking first', { withdrawOnRetail: true }, 3, 'shipment'],
    ['no codes scanned', asking, 0, 'shipment'],
    ['a customer order', asking, 3, 'order'],
  ])('asks nothing: %s', (_name, features, marks, type) => {
    expect(withdrawAskBeforeFinish(features, { marks, bad: 0, badReasons: [] }, type)).toBeNull()
  })

  it('adds the answer to the document only when the worker was asked', () => {
    expect(withdrawPayload(true)).toEqual({ withdraw: true })
    expect(withdrawPayload(false)).toEqual({ withdraw: false })
    expect(withdrawPayload(null)).toEqual({})
  })
})

describe('the stored outcome and notice', () => {
  it('stores nothing for an answer without withdrawal fields and without context', () => {
    rememberWithdrawOutcome('7', {})
    expect(localStorage.getItem(OUTCOME_KEY)).toBeNull()
    rememberWithdrawOutcome('7', { withdrawNote: 'нет кодов' }, undefined, 1000)
    expect(lastWithdrawOutcome(1000)).toEqual({ at: 1000, number: '7', note: 'нет кодов' })
  })

  it('stores the latest outcome with its context and logs it', () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {})
    rememberWithdrawOutcome('8', {}, { type: 'shipment', marks: 3, answer: null, sent: false }, 2000)
    expect(lastWithdrawOutcome(2000)).toEqual({
      at: 2000,
      number: '8',
      type: 'shipment',
      marks: 3,
      answer: null,
      sent: false,
    })
    expect(log).toHaveBeenCalledWith('[вывод]', localStorage.getItem(OUTCOME_KEY))
  })

  it('only logs when the storage refuses', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    vi.spyOn(console, 'log').mockImplementation(() => {})
    vi.stubGlobal('localStorage', {
      getItem: () => null,
      setItem: () => {
        throw new Error('full')
      },
    })
    rememberWithdrawOutcome('8', { withdrawQueued: true })
    rememberWithdrawNotice({ taskId: 't', state: 'skipped' }, null)
    expect(warn.mock.calls.map((c) => c[0])).toEqual([
      '[вывод] не удалось запомнить ответ сервера:',
      '[вывод] не удалось запомнить исход:',
    ])
  })

  it.each([
    ['unreadable', '{'],
    ['no number', '{"at":1}'],
    ['a list', '[]'],
  ])('reads no outcome from %s', (_name, text) => {
    localStorage.setItem(OUTCOME_KEY, text)
    expect(lastWithdrawOutcome()).toBeNull()
  })

  it('keeps the notice with its time and number, and reads it back only with a numeric time', () => {
    rememberWithdrawNotice({ taskId: 't', state: 'failed', message: 'нет', documentId: 'd' }, '42', 5)
    expect(lastWithdrawNotice(5)).toEqual({
      at: 5,
      taskId: 't',
      state: 'failed',
      message: 'нет',
      documentId: 'd',
      number: '42',
    })
    localStorage.setItem(NOTICE_KEY, '{"at":"5"}')
    expect(lastWithdrawNotice(5)).toBeNull()
  })

  it('shows the words for a month and gives them up first when the store is full', () => {
    rememberWithdrawNotice({ taskId: 't', state: 'done' }, '42', 0)
    rememberWithdrawOutcome('8', { withdrawQueued: true }, undefined, 0)
    expect(lastWithdrawNotice(WITHDRAW_WORD_LIFETIME_MS)).not.toBeNull()
    expect(lastWithdrawNotice(WITHDRAW_WORD_LIFETIME_MS + 1)).toBeNull()
    expect(lastWithdrawOutcome(WITHDRAW_WORD_LIFETIME_MS + 1)).toBeNull()
    expect(dropWithdrawWords(localStorage)).toBe(true)
    expect([localStorage.getItem(NOTICE_KEY), localStorage.getItem(OUTCOME_KEY)]).toEqual([null, null])
    expect(dropWithdrawWords(localStorage)).toBe(false)
  })

  it('keeps a pushed notice of megabytes as a few lines', () => {
    vi.spyOn(console, 'log').mockImplementation(() => {})
    const words = 'Задача закрыта. '.repeat(330_000)
    receiveWithdrawNotice({ taskId: 'x'.repeat(1 << 20), state: 'failed', message: words, documentId: 'd' })
    const kept = localStorage.getItem(NOTICE_KEY) ?? ''
    expect(kept.length).toBeLessThan(2000)
    expect(lastWithdrawNotice()?.message).toBe(`${words.slice(0, 999)}…`)
  })
})

describe('texts about the last document', () => {
  it.each([
    [
      'skipped with a message',
      'skipped',
      ' кодов нет ',
      '42',
      'ok',
      'Документ №42: коды из оборота не выводились. кодов нет.',
    ],
    ['skipped, no number, no message', 'skipped', '', null, 'ok', 'коды из оборота не выводились.'],
    [
      'expired ignores the message',
      'expired',
      'x',
      '42',
      'warning',
      'Документ №42: вопрос про вывод кодов остался без ответа сутки, и задача закрыта. Коды остались в обороте — если вывести их все-таки нужно, скажите поддержке.',
    ],
    [
      'failed keeps a final point',
      'failed',
      'ЧЗ недоступен.',
      null,
      'warning',
      'вывести коды из оборота не удалось. ЧЗ недоступен. Сервер сделал все попытки сам — дальше нужна поддержка.',
    ],
    ['another state', 'cancelled', '', '42', 'warning', 'Документ №42: сервер закрыл задачу на вывод кодов.'],
  ])('notice: %s', (_name, state, message, number, level, text) => {
    expect(withdrawNoticeText({ taskId: 't', state, message }, number)).toEqual({ level, text })
  })

  const outcome = (given: Partial<WithdrawOutcome>): WithdrawOutcome => ({ at: 1, number: '42', ...given })
  it.each([
    [
      'queued offline',
      { sent: false, marks: 0 },
      'warning',
      'Документ №42 ждет связи в очереди отправки. Вывод кодов начнется, когда документ уйдет.',
    ],
    [
      'no codes',
      { marks: 0, type: 'order' },
      'warning',
      'Документ №42: кодов маркировки в нем не было — выводить нечего. Вывод из оборота делается по отсканированным кодам, а не по товарам.',
    ],
    [
      'an order',
      { marks: 3, type: 'order', queued: true },
      'warning',
      'Документ №42 — это заказ покупателя. Коды из оборота выводятся только по отгрузке: по другим документам вывода не бывает, и это не поломка.',
    ],
    [
      'an unnamed type',
      { type: 'inventory' },
      'warning',
      'Документ №42 — это документ другого вида. Коды из оборота выводятся только по отгрузке: по другим документам вывода не бывает, и это не поломка.',
    ],
    [
      'declined',
      { marks: 3, type: 'shipment', answer: false },
      'warning',
      'Документ №42: сборщик ответил «не выводить» — коды остались в обороте.',
    ],
    [
      'service silent',
      { marks: 3, type: 'shipment', answer: true },
      'warning',
      'Документ №42: коды ушли на сервер (3), но про вывод из оборота сервер не ответил ничего. Наша половина сделана — покажите эту строку поддержке.',
    ],
    [
      'queued',
      { marks: 3, queued: true },
      'ok',
      'Документ №42: коды приняты на вывод из оборота. Дальше работает сервер — подпись и ответ Честного Знака приходят минутами позже.',
    ],
    [
      'not queued with a note',
      { queued: false, note: 'нет сертификата' },
      'warning',
      'Документ №42: коды из оборота не выводились — нет сертификата.',
    ],
    [
      'not queued, no reason',
      { queued: false },
      'warning',
      'Документ №42: коды из оборота не выводились, причину сервер не назвал.',
    ],
  ])('outcome: %s', (_name, given, level, text) => {
    expect(withdrawOutcomeNotice(outcome(given))).toEqual({ level, text })
  })

  it('says nothing without an outcome', () => expect(withdrawOutcomeNotice(null)).toBeNull())

  it('waits for the signature: 4 minutes is normal, 5 is not, a signature settles it', () => {
    const queuedAt = 1_000_000
    const at = (minutes: number, lastDocumentSignAt: number | null = null) =>
      withdrawWaitText({ queuedAt, lastDocumentSignAt, now: queuedAt + minutes * 60_000 })
    expect(at(4)).toBe(
      'Подписать документ сервер пока не просил (прошло 4 мин.) — первые минуты это нормально.',
    )
    expect(at(5)).toBe(
      'Прошло 5 мин., а подписать документ сервер так и не попросил — без подписи вывод из оборота не начнется. Со стороны этого компьютера все готово: покажите эту строку поддержке.',
    )
    expect(at(-1)).toContain('(прошло 0 мин.)')
    expect(at(9, queuedAt - 1)).toContain('Прошло 9 мин.')
    expect(at(9, queuedAt)).toBe(
      'Документ подписан этим компьютером — дальше ответ Честного Знака идет через сервер.',
    )
    expect(withdrawWaitText({ queuedAt: null, lastDocumentSignAt: 5, now: 10 })).toBeNull()
  })

  it.each([
    [
      'asking',
      asking,
      true,
      'ok',
      'Включен. Перед завершением документа спросим сборщика, выводить ли коды. Выводит коды сервер',
    ],
    [
      'not asking',
      { withdrawOnRetail: true },
      true,
      'ok',
      'Включен. Сборщика не спрашиваем — так настроено в кабинете. Выводит коды сервер',
    ],
    ['no features sent', {}, false, 'warning', 'Сервер не прислал настроек вывода при подключении'],
    [
      'switched off',
      { withdrawOnRetail: false },
      true,
      'warning',
      'Работа с Честным Знаком на этой организации не подключена. Подключили — нажмите «Проверить еще раз».',
    ],
  ])('setting status: %s', (_name, features, received, level, start) => {
    const status = withdrawSettingStatus(features, { received, enabled: [] })
    expect(status.level).toBe(level)
    expect(status.text.startsWith(start)).toBe(true)
  })
})
