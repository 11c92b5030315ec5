// Print points: this workplace's printer as the service knows it. The pure
// rules: the registration record, the texts of every answer, the status lines.
import { boundedText } from '../wire/textBounds'
import type { PrintPurpose, PrintSettings, RegisteredPrinter } from '../settings/model'
import { TIMEOUT, errorTextOf } from '../realtime'
import { pluralRu } from '../words/plural'

const DEMO_NO_PRINT_POINT =
  'В демо-режиме принтер не регистрируется: регистрация идет через сервер, а демо с сервером не связано.'

export const COMMENT_MAX = 60
export const COMPUTER_NAME_MAX = 100
const DAY_MS = 24 * 60 * 60 * 1000

export interface PrinterRegistration {
  name: string
  comment: string
  format: { widthMm: number; heightMm: number; rotate: number }
  deviceId?: string
  deviceName?: string
  purpose: PrintPurpose
}

export interface RegistryPrinter {
  printerId: string
  name?: string
  comment?: string
  format?: { widthMm?: number; heightMm?: number }
  purpose?: string
  lastSeenAt?: number | string
}

export type Tone = 'ok' | 'warning' | 'none' | 'error'

export interface StatusLine {
  tone: Tone
  text: string
}

export interface RegistryRow {
  printerId: string
  title: string
  lastSeen: string
  ours: boolean
}

export const printerPurposes: readonly { value: PrintPurpose; label: string; hint: string }[] = [
  { value: 'label', label: 'Этикетки', hint: 'Этикетки на коробки и товары' },
  { value: 'a4', label: 'Листы А4', hint: 'Накладные и другие документы' },
  { value: 'auto', label: 'Определять по ширине бумаги', hint: 'Узкая лента — этикетки, широкая — А4' },
]

export function purposeNote(purpose: unknown): string {
  if (purpose === 'label') return 'для этикеток'
  if (purpose === 'a4') return 'для листов А4'
  return ''
}

export const LIMIT_PER_POINT_TEXT =
  'На одном рабочем месте — два принтера. Чтобы добавить этот, уберите один из прежних.'
export const NO_PRINTER_CHOSEN_TEXT = 'Сначала выберите принтер в списке.'

export function printPointFormError(input: {
  printingAvailable: boolean
  demo: boolean
  connected: boolean
  printerName: string | null
  comment: string
}): string | null {
  if (!input.printingAvailable) {
    return 'Печать по команде из МоегоСклада работает только в приложении на компьютере с принтером.'
  }
  if (input.demo) return DEMO_NO_PRINT_POINT
  if (!input.connected) {
    return 'Нет связи с сервером — регистрация до него не дойдет. Попробуйте, когда связь вернется.'
  }
  if (!input.printerName) {
    return 'Сначала выберите принтер в списке выше: печатать «на принтер по умолчанию» из кабинета нельзя — по умолчанию у клиентов чаще всего PDF.'
  }
  if (!input.comment.trim()) {
    return 'Напишите, чей это принтер, — эта подпись видна в МоемСкладе под кнопкой печати. Например: «у Иры на упаковке».'
  }
  return null
}

export function printerRegistrationPayload(given: {
  printerName: string
  comment: string
  settings: Pick<PrintSettings, 'widthMm' | 'heightMm' | 'rotation' | 'purpose'>
  deviceId: string
  computerName: string | null
}): PrinterRegistration {
  const { settings } = given
  const payload: PrinterRegistration = {
    name: given.printerName,
    comment: given.comment.trim().slice(0, COMMENT_MAX),
    format: { widthMm: settings.widthMm, heightMm: settings.heightMm, rotate: settings.rotation },
    purpose: settings.purpose === 'label' || settings.purpose === 'a4' ? settings.purpose : 'auto',
  }
  if (given.deviceId) payload.deviceId = given.deviceId
  const deviceName = given.computerName?.trim().slice(0, COMPUTER_NAME_MAX)
  if (deviceName) payload.deviceName = deviceName
  return payload
}

/** A field of the service's answer as words, trimmed and cut to a message's length. */
const text = (v: unknown) => boundedText(typeof v === 'string' ? v.trim() : v, 'message')

// The service names its reason in the error field of its refusal, and a
// failure on the way is read by its text alike ("timeout" among them).
function registerText(error: unknown, message?: unknown): string {
  const e = text(error)
  const m = text(message)
  if (e === 'already-registered') {
    const first =
      m || 'На аккаунте уже зарегистрирован другой принтер. Для второго принтера напишите в поддержку.'
    return `${first} Если это рабочее место, которого больше нет, уберите его запись ниже — в списке «Принтеры в МоемСкладе» кнопкой «Убрать».`
  }
  if (e === 'unknown-command' || e === 'unsupported') {
    return 'Сервер пока не принимает регистрацию принтера — эта часть еще делается на стороне бэкенда. Печать в приложении работает как раньше.'
  }
  if (e === 'timeout') {
    return 'Сервер не ответил за отведенное время. Печать в приложении работает как раньше; попробуйте зарегистрировать позже.'
  }
  if (e) return m || `Не удалось зарегистрировать принтер: ${e}`
  return REGISTER_UNEXPLAINED_TEXT
}

/** An answer that neither refuses nor gives the print point's id. */
export const REGISTER_UNEXPLAINED_TEXT =
  'Не удалось зарегистрировать принтер: сервер ответил отказом без объяснения.'

export function printerRegisterErrorText(error: unknown): string {
  return errorTextOf(error, {
    unanswered: registerText(TIMEOUT),
    refusals: { 'limit-printers-per-point': LIMIT_PER_POINT_TEXT },
    otherwise: (_info, reply) => registerText(reply.error, reply.message),
    failed: registerText,
  })
}

export const REGISTRY_NOT_FOUND_TEXT = 'Этой записи в кабинете уже нет — список обновлен.'

function forgetText(error: unknown, message?: unknown): string {
  const e = text(error)
  const m = text(message)
  if (e === 'not-found' || e === 'unknown-printer') return REGISTRY_NOT_FOUND_TEXT
  if (e === 'forbidden' || e === 'not-owner') {
    return 'Сервер не дал убрать запись, сделанную на другом рабочем месте. Напишите в поддержку — запись уберут там.'
  }
  if (e === 'unknown-command' || e === 'unsupported') {
    return 'Сервер пока не умеет убирать принтер из реестра — эта часть еще делается на стороне бэкенда.'
  }
  if (e === 'timeout') return 'Сервер не ответил за отведенное время — запись осталась. Попробуйте еще раз.'
  if (m) return m
  if (e) return `Не удалось убрать принтер из кабинета: ${e}`
  return 'Не удалось убрать принтер из кабинета.'
}

export function registryForgetErrorText(error: unknown): string {
  return errorTextOf(error, {
    unanswered: forgetText(TIMEOUT),
    otherwise: (_info, reply) => forgetText(reply.error, reply.message),
    failed: forgetText,
  })
}

function listText(error: unknown): string {
  const e = text(error)
  if (e === 'unknown-command' || e === 'unsupported') {
    return 'Сервер пока не отдает список принтеров — эта часть еще делается на стороне бэкенда.'
  }
  if (e === 'timeout') return 'Сервер не ответил за отведенное время — список принтеров показать не смогли.'
  if (e) return `Список принтеров из кабинета получить не удалось: ${e}`
  return 'Список принтеров из кабинета получить не удалось.'
}

export function registryErrorText(error: unknown): string {
  return errorTextOf(error, {
    unanswered: listText(TIMEOUT),
    otherwise: (_info, reply) => listText(reply.error),
    failed: listText,
  })
}

export function registrationStatus(
  registration: RegisteredPrinter | null,
  systemPrinters: readonly string[],
): StatusLine {
  if (!registration) {
    return {
      tone: 'none',
      text: 'Принтер для печати из МоегоСклада не выбран: кнопка «Напечатать этикетку» в МоемСкладе будет неактивной. Печать из самого приложения от этого не зависит.',
    }
  }
  const { name } = registration
  if (!systemPrinters.includes(name)) {
    return {
      tone: 'warning',
      text: `Зарегистрирован принтер «${name}», но система его сейчас не видит. Проверьте, включен ли он и подключен ли к этому компьютеру: команда из МоегоСклада придет сюда и печатать будет некому.`,
    }
  }
  const comment = registration.comment.trim()
  return {
    tone: 'ok',
    text: comment
      ? `Из МоегоСклада печатаем на «${name}» — ${comment}.`
      : `Из МоегоСклада печатаем на «${name}».`,
  }
}

function timeOf(lastSeenAt: unknown): number | null {
  if (typeof lastSeenAt === 'number') return Number.isFinite(lastSeenAt) ? lastSeenAt : null
  if (typeof lastSeenAt !== 'string' || lastSeenAt === '') return null
  const t = Date.parse(lastSeenAt)
  return Number.isNaN(t) ? null : t
}

/** The note shown once a day has passed since the service last heard of the printer. */
export function lastRegistrationText(lastSeenAt: unknown, now: number): string {
  const at = timeOf(lastSeenAt)
  if (at === null || now - at < DAY_MS) return ''
  const days = Math.floor((now - at) / DAY_MS)
  return `последняя регистрация ${days} ${pluralRu(days, ['день', 'дня', 'дней'])} назад`
}

const given = (v: unknown) => v !== undefined && v !== null && v !== ''

function rowTitle(p: RegistryPrinter): string {
  const name = text(p.name)
  let title = name || `Принтер ${boundedText(p.printerId, 'short')}`
  const comment = text(p.comment)
  if (comment) title += ` — ${comment}`
  const width = p.format?.widthMm
  const height = p.format?.heightMm
  if (given(width) && given(height)) {
    const size = `${boundedText(width, 'short')} × ${boundedText(height, 'short')} мм`
    title += ` · ${[size, purposeNote(p.purpose)].filter(Boolean).join(' · ')}`
  }
  return title
}

export function registryView(
  printers: readonly RegistryPrinter[],
  registration: RegisteredPrinter | null,
  now: number,
): StatusLine & { rows: RegistryRow[] } {
  const rows = printers.map((p) => ({
    printerId: p.printerId,
    title: rowTitle(p),
    lastSeen: lastRegistrationText(p.lastSeenAt, now),
    ours: registration !== null && p.printerId === registration.printerId,
  }))
  const line = ((): StatusLine => {
    if (rows.length > 0) {
      if (!registration) {
        return {
          tone: 'none',
          text: 'В кабинете принтер зарегистрирован, но не с этого компьютера — печатать будут на другом рабочем месте. Если того рабочего места больше нет, уберите его запись кнопкой «Убрать» — после этого можно зарегистрировать этот принтер.',
        }
      }
      return rows.some((r) => r.ours)
        ? { tone: 'ok', text: 'Кабинет видит этот принтер — кнопка «Напечатать этикетку» активна.' }
        : {
            tone: 'warning',
            text: 'Кабинет не видит наш принтер: в реестре есть другие, а нашего нет. Скорее всего регистрацию сняли на другом устройстве — нажмите «Зарегистрировать» еще раз.',
          }
    }
    return registration
      ? {
          tone: 'warning',
          text: 'В кабинете нет ни одного принтера, хотя здесь регистрация есть. Кнопка «Напечатать этикетку» будет неактивной — зарегистрируйте принтер заново.',
        }
      : {
          tone: 'none',
          text: 'В кабинете принтеров нет — кнопка «Напечатать этикетку» в МоемСкладе неактивна.',
        }
  })()
  return { ...line, rows }
}
