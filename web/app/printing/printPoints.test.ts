// The print-point rules: the registration record, the answer texts and the
// status lines of the print section.
import { describe, expect, it } from 'vitest'
import { refusalFromReply, timeoutError } from '../realtime/errors'
import {
  lastRegistrationText,
  printPointFormError,
  printerRegisterErrorText,
  printerRegistrationPayload,
  registrationStatus,
  registryErrorText,
  registryForgetErrorText,
  registryView,
  type RegistryPrinter,
} from './printPoints'

const HOUR = 3_600_000
const DAY = 24 * HOUR
const now = Date.UTC(2026, 2, 1, 12)
const settings = { widthMm: 58, heightMm: 40, rotation: 90, purpose: 'label' as const }

describe('printerRegistrationPayload', () => {
  it('cuts the comment to 60 characters and the computer name to 100', () => {
    const payload = printerRegistrationPayload({
      printerName: 'Zebra',
      comment: `  ${'к'.repeat(70)} `,
      settings,
      deviceId: 'dev-1',
      computerName: ` ${'n'.repeat(120)} `,
    })
    expect(payload).toEqual({
      name: 'Zebra',
      comment: 'к'.repeat(60),
      format: { widthMm: 58, heightMm: 40, rotate: 90 },
      deviceId: 'dev-1',
      deviceName: 'n'.repeat(100),
      purpose: 'label',
    })
  })

  it('leaves out an empty device id and a blank computer name; an odd purpose goes as auto', () => {
    const payload = printerRegistrationPayload({
      printerName: 'Zebra',
      comment: 'у Иры',
      settings: { ...settings, purpose: 'photo' as never },
      deviceId: '',
      computerName: '   ',
    })
    expect(Object.keys(payload)).toEqual(['name', 'comment', 'format', 'purpose'])
    expect(payload.purpose).toBe('auto')
  })
})

describe('printPointFormError', () => {
  const ready = {
    printingAvailable: true,
    demo: false,
    connected: true,
    printerName: 'Zebra' as string | null,
    comment: 'у Иры',
  }
  it.each<[string, Partial<typeof ready>, string | null]>([
    ['everything ready', {}, null],
    [
      'browser, offline, no printer',
      { printingAvailable: false, connected: false, printerName: null },
      'только в приложении',
    ],
    ['offline', { connected: false, printerName: null }, 'Нет связи с сервером'],
    [
      'the demo, which has no service',
      { demo: true, connected: false },
      'В демо-режиме принтер не регистрируется',
    ],
    ['the system default', { printerName: null, comment: '' }, '«на принтер по умолчанию»'],
    ['a comment of spaces', { comment: '   ' }, 'Напишите, чей это принтер'],
  ])('%s', (_what, change, expected) => {
    const text = printPointFormError({ ...ready, ...change })
    if (expected === null) expect(text).toBeNull()
    else expect(text).toContain(expected)
  })
})

describe('answer texts', () => {
  // What a request ends in: the service's refusal, or a failure on the way.
  const refused = (error: unknown, message?: unknown) => refusalFromReply({ error, message })!
  const failed = (text: string) => new Error(text)

  it.each<[Error, string]>([
    [
      refused('already-registered', ''),
      'На аккаунте уже зарегистрирован другой принтер. Для второго принтера напишите в поддержку. Если это рабочее место, которого больше нет, уберите его запись ниже — в списке «Принтеры в МоемСкладе» кнопкой «Убрать».',
    ],
    [refused('already-registered', ' Занято. '), 'Занято. Если это рабочее место'],
    [refused(' unsupported ', 'x'), 'Сервер пока не принимает регистрацию принтера'],
    [timeoutError(), 'Сервер не ответил за отведенное время. Печать в приложении работает как раньше'],
    [refused('boom', ' Сервер занят '), 'Сервер занят'],
    [refused('boom', ''), 'Не удалось зарегистрировать принтер: boom'],
    [failed('boom'), 'Не удалось зарегистрировать принтер: boom'],
    [failed(''), 'Не удалось зарегистрировать принтер: сервер ответил отказом без объяснения.'],
    [
      refusalFromReply({ errorCode: 'limit-printers-per-point', error: 'limit' })!,
      'На одном рабочем месте — два принтера. Чтобы добавить этот, уберите один из прежних.',
    ],
  ])('printerRegister %s', (error, expected) => {
    expect(printerRegisterErrorText(error)).toContain(expected)
  })

  it.each<[Error, string]>([
    [refused('not-found', 'ignored'), 'Этой записи в кабинете уже нет — список обновлен.'],
    [refused('not-owner', ''), 'Сервер не дал убрать запись, сделанную на другом рабочем месте.'],
    [refused('unknown-command', ''), 'Сервер пока не умеет убирать принтер из реестра'],
    [timeoutError(), 'Сервер не ответил за отведенное время — запись осталась. Попробуйте еще раз.'],
    [refused('boom', ' Нельзя '), 'Нельзя'],
    [refused('boom', ''), 'Не удалось убрать принтер из кабинета: boom'],
    [failed(''), 'Не удалось убрать принтер из кабинета.'],
  ])('printerForget %s', (error, expected) => {
    expect(registryForgetErrorText(error)).toContain(expected)
  })

  it.each<[Error, string]>([
    [refused('unsupported'), 'Сервер пока не отдает список принтеров'],
    [timeoutError(), 'Сервер не ответил за отведенное время — список принтеров показать не смогли.'],
    [refused('boom'), 'Список принтеров из кабинета получить не удалось: boom'],
    [failed(''), 'Список принтеров из кабинета получить не удалось.'],
  ])('printerList %s', (error, expected) => {
    expect(registryErrorText(error)).toContain(expected)
  })
})

describe('status lines', () => {
  const registration = { printerId: 'pp-1', name: 'Zebra', comment: 'у Иры' }

  it.each<[string, typeof registration | null, string[], string, string]>([
    ['none registered', null, ['Zebra'], 'none', 'Принтер для печати из МоегоСклада не выбран'],
    [
      'registered, not seen',
      registration,
      ['Office'],
      'warning',
      'Зарегистрирован принтер «Zebra», но система его сейчас не видит.',
    ],
    ['registered and seen', registration, ['Zebra'], 'ok', 'Из МоегоСклада печатаем на «Zebra» — у Иры.'],
    [
      'without a comment',
      { ...registration, comment: ' ' },
      ['Zebra'],
      'ok',
      'Из МоегоСклада печатаем на «Zebra».',
    ],
  ])('%s', (_what, given, printers, tone, text) => {
    const line = registrationStatus(given, printers)
    expect(line.tone).toBe(tone)
    expect(line.text).toContain(text)
  })

  it.each<[unknown, string]>([
    [now - 23 * HOUR, ''],
    [now - 25 * HOUR, 'последняя регистрация 1 день назад'],
    [new Date(now - 12 * DAY).toISOString(), 'последняя регистрация 12 дней назад'],
    [now - 22 * DAY, 'последняя регистрация 22 дня назад'],
    [now - 111 * DAY, 'последняя регистрация 111 дней назад'],
    [now - 21 * DAY, 'последняя регистрация 21 день назад'],
    [undefined, ''],
    ['', ''],
    ['вчера', ''],
  ])('last seen %s: "%s"', (lastSeenAt, text) => {
    expect(lastRegistrationText(lastSeenAt, now)).toBe(text)
  })

  it('titles rows by name, comment, size and purpose, and marks ours', () => {
    const printers: RegistryPrinter[] = [
      {
        printerId: 'pp-1',
        name: ' Zebra ',
        comment: ' у Иры ',
        format: { widthMm: 58, heightMm: 40 },
        purpose: 'label',
        lastSeenAt: now - 2 * DAY,
      },
      { printerId: 'pp-2', name: '', format: { widthMm: 210 }, purpose: 'a4' },
      { printerId: 'pp-3', name: 'Office', format: { widthMm: 210, heightMm: 297 }, purpose: 'auto' },
    ]
    expect(registryView(printers, registration, now)).toEqual({
      tone: 'ok',
      text: 'Кабинет видит этот принтер — кнопка «Напечатать этикетку» активна.',
      rows: [
        {
          printerId: 'pp-1',
          title: 'Zebra — у Иры · 58 × 40 мм · для этикеток',
          lastSeen: 'последняя регистрация 2 дня назад',
          ours: true,
        },
        { printerId: 'pp-2', title: 'Принтер pp-2', lastSeen: '', ours: false },
        { printerId: 'pp-3', title: 'Office · 210 × 297 мм', lastSeen: '', ours: false },
      ],
    })
  })

  it.each<[string, RegistryPrinter[], typeof registration | null, string, string]>([
    [
      'others only',
      [{ printerId: 'pp-9', name: 'X' }],
      registration,
      'warning',
      'Кабинет не видит наш принтер',
    ],
    [
      'not registered here',
      [{ printerId: 'pp-9', name: 'X' }],
      null,
      'none',
      'В кабинете принтер зарегистрирован, но не с этого компьютера',
    ],
    ['empty, registered here', [], registration, 'warning', 'зарегистрируйте принтер заново'],
    [
      'empty, not registered',
      [],
      null,
      'none',
      'В кабинете принтеров нет — кнопка «Напечатать этикетку» в МоемСкладе неактивна.',
    ],
  ])('registry line: %s', (_what, printers, given, tone, text) => {
    const view = registryView(printers, given, now)
    expect(view.tone).toBe(tone)
    expect(view.text).toContain(text)
  })
})
