// Downloading a report as a file: the service prepares it and answers an
// address, which the system's browser opens.
import { command, isDemoMode } from '../realtime'
import { insideShell } from '../shell/invoke'
import { openUrl } from '../shell/opener'
import { hasUserInfo } from '../shell/userInfo'
import { ReportAnswerError } from './errors'
import type { ReportPeriod } from './period'

const DEMO_NO_REPORT_FILE =
  'В демо-режиме файл отчета не выгружается: его готовит сервер по данным аккаунта. Таблица на экране — образец.'

export type ReportKey = 'workLog' | 'workLogDocuments' | 'timesheet'

const EXPORT_DONE = 'Файл открывается в браузере. Если он не скачался — нажмите «Выгрузить» еще раз.'

const UNSAFE_ADDRESS =
  'Сервер прислал адрес файла без защищенного соединения (не https). Открывать его не стали: отчет ушел бы по сети открытым. Сообщите в поддержку.'

const DISGUISED_ADDRESS =
  'Сервер прислал адрес файла с именем пользователя перед доменом. Открывать его не стали: такой адрес ведет не туда, куда кажется. Сообщите в поддержку.'

// A report holds staff and figures of the account; over plain http it would
// travel readable to anyone on the way, so only https addresses are opened.
function checkedAddress(url: string): string {
  let parsed: URL
  try {
    parsed = new URL(url)
  } catch {
    throw new ReportAnswerError(UNSAFE_ADDRESS)
  }
  if (parsed.protocol !== 'https:') throw new ReportAnswerError(UNSAFE_ADDRESS)
  if (hasUserInfo(url)) throw new ReportAnswerError(DISGUISED_ADDRESS)
  return parsed.href
}

/** Resolves with the note for the worker once the file is on its way. */
export async function exportReport(report: ReportKey, period: ReportPeriod): Promise<string> {
  const answer = await command('reportExport', { report, ...period })
  // A demo's answer names a file that exists nowhere: there is nothing to open.
  if (isDemoMode()) return DEMO_NO_REPORT_FILE
  // Without an address there is nothing to open: the no-answer text says so.
  if (typeof answer.url !== 'string' || answer.url === '') throw new Error('no url')
  const address = checkedAddress(answer.url)
  if (insideShell()) await openUrl(address)
  else globalThis.open(address, '_blank', 'noopener')
  return EXPORT_DONE
}
