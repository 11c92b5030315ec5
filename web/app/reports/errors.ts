// What the report screens say when the service does not give a report.
import { RefusalError } from '../realtime'

const NO_ANSWER =
  'Нет ответа. Проверьте связь. Если она есть — сервер еще не обновлен, и отчет появится после его обновления.'

/** A failure the page itself found in an answer; its text is shown as it is. */
export class ReportAnswerError extends Error {
  override readonly name = 'ReportAnswerError'
}

export function reportErrorText(error: unknown): string {
  if (error instanceof ReportAnswerError) return error.message
  if (!(error instanceof RefusalError)) return NO_ANSWER
  const { code, message } = error.info
  if (code === 'forbidden') return 'Отчеты доступны только администратору.'
  if (code === 'invalid') return message || 'Сервер не принял введенное. Проверьте даты и поля.'
  return message || 'Не удалось получить данные. Попробуйте еще раз.'
}
