// Permanent addresses from which a spreadsheet pulls a fresh report. The
// address is a bearer secret: the service shows it once, at creation, and
// the page keeps it only in memory until the worker has saved it.
import { pluralRu } from '../words/plural'
import { errorTextOf, type Reply } from '../realtime'
import type { ReportKey } from './exportReport'
import { reportCommand } from './requests'
import { text } from './workLog'
import { isRecord, type Fields } from '../wire/fields'

export type LinkFormat = 'xlsx' | 'csv'
export type LinkState = 'ok' | 'stale' | 'pending'

export const LINK_REPORTS: readonly { key: ReportKey; name: string }[] = [
  { key: 'workLog', name: 'Выработка по сотрудникам' },
  { key: 'workLogDocuments', name: 'Выработка по документам' },
  { key: 'timesheet', name: 'Табель' },
]

export const LINK_FORMATS: readonly { key: LinkFormat; name: string }[] = [
  { key: 'xlsx', name: 'Excel' },
  { key: 'csv', name: 'Google Таблицы' },
]

export const LINK_STATE_TEXT: Readonly<Record<LinkState, string>> = {
  ok: 'обновляется',
  stale: 'давно не обновлялась',
  pending: 'готовится',
}

export const DAYS_MIN = 1
export const DAYS_MAX = 366
export const DAYS_DEFAULT = 7
export const NAME_MAX = 64

export interface ReportLink {
  id: string
  name: string
  report?: ReportKey
  days: number
  employeeId: string
  format: LinkFormat
  createdAt: string
  lastBuiltAt: string
  state: LinkState
}

export interface ReportLinkList {
  links: ReportLink[]
  /** 0: no limit. */
  limit: number
}

export interface CreatedReportLink {
  id: string
  token: string
  path: string
  url: string
  built: boolean
}

function reportKey(value: unknown): ReportKey | undefined {
  return LINK_REPORTS.find((r) => r.key === value)?.key
}

function wholePositive(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? Math.trunc(value) : null
}

function readLink(f: Fields): ReportLink {
  const state = f.state === 'ok' || f.state === 'stale' ? f.state : 'pending'
  return {
    id: text(f.id),
    name: text(f.name).trim(),
    report: reportKey(f.report),
    days: wholePositive(f.days) ?? DAYS_DEFAULT,
    employeeId: text(f.employeeId),
    format: f.format === 'csv' ? 'csv' : 'xlsx',
    createdAt: text(f.createdAt),
    lastBuiltAt: text(f.lastBuiltAt),
    state,
  }
}

export function readReportLinkList(answer: Reply): ReportLinkList {
  const links = (Array.isArray(answer.links) ? answer.links.filter(isRecord) : [])
    .filter((f) => text(f.id) !== '')
    .map(readLink)
  return { links, limit: wholePositive(answer.limit) ?? 0 }
}

export function readCreatedReportLink(answer: Reply): CreatedReportLink {
  const created = {
    id: text(answer.id),
    token: text(answer.token),
    path: text(answer.path),
    url: text(answer.url),
    built: answer.built !== false,
  }
  // Nothing to show: the service did not answer what it should have.
  if (created.url === '' && created.path === '') throw new Error('no address')
  return created
}

export function hasRoom(list: ReportLinkList): boolean {
  return list.limit === 0 || list.links.length < list.limit
}

export function daysAreValid(days: number): boolean {
  return Number.isInteger(days) && days >= DAYS_MIN && days <= DAYS_MAX
}

export interface LinkRequest {
  report: ReportKey
  days: number
  format: LinkFormat
  name: string
}

export function linkCreatePayload(request: LinkRequest): Fields {
  const name = request.name.trim().slice(0, NAME_MAX)
  const payload: Fields = { report: request.report, days: request.days, format: request.format }
  if (name !== '') payload.name = name
  return payload
}

export interface LinkAddress {
  address: string
  /** False when only a path is known and the worker must add the server in front. */
  full: boolean
}

export function reportLinkAddress(created: CreatedReportLink, serverBase: string): LinkAddress {
  if (created.url) return { address: created.url, full: true }
  const base = serverBase.replace(/\/+$/, '')
  if (/^https?:\/\//.test(base)) return { address: base + created.path, full: true }
  return { address: created.path, full: false }
}

export function importDataFormula(address: string): string {
  return `=IMPORTDATA("${address.replaceAll('"', '""')}")`
}

function reportName(report: ReportKey | undefined): string {
  return LINK_REPORTS.find((r) => r.key === report)?.name ?? 'Отчет'
}

export function linkTitle(link: ReportLink): string {
  return link.name || reportName(link.report)
}

export function linkSubtitle(link: ReportLink): string {
  const days = `за последние ${link.days} ${pluralRu(link.days, ['день', 'дня', 'дней'])}`
  const format = LINK_FORMATS.find((f) => f.key === link.format)!.name
  return `${reportName(link.report)}, ${days}, ${format}`
}

const LINK_REFUSALS: Readonly<Record<string, string>> = {
  forbidden: 'Ссылки на отчеты может создавать только администратор.',
  'limit-exceeded': 'Достигнуто предельное число ссылок. Отзовите ненужную и создайте новую.',
  'not-found': 'Такой ссылки уже нет. Обновите список.',
}

export function reportLinkErrorText(error: unknown): string {
  return errorTextOf(error, {
    unanswered: 'Сервер не ответил. Проверьте связь и попробуйте еще раз.',
    refusals: LINK_REFUSALS,
    otherwise: ({ code, message }) =>
      code === 'invalid'
        ? message || 'Сервер не принял введенное. Проверьте период и название.'
        : message || 'Не удалось выполнить действие. Попробуйте еще раз.',
  })
}

export async function fetchReportLinks(): Promise<ReportLinkList> {
  return readReportLinkList(await reportCommand('reportLinkGet', {}))
}

export async function createReportLink(request: LinkRequest): Promise<CreatedReportLink> {
  return readCreatedReportLink(await reportCommand('reportLinkCreate', linkCreatePayload(request)))
}

export async function revokeReportLink(id: string): Promise<void> {
  await reportCommand('reportLinkRevoke', { id })
}
