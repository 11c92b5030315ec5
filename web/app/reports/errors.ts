// What the report screens say when the service does not give a report.
import { errorTextOf } from '../realtime'

const NO_ANSWER =
  'Нет ответа. Проверьте связь. Если она есть — сервер еще не обновлен, и отчет появится после его обновления.'

/** A failure the page itself found in an answer; its text is shown as it is. */
export class ReportAnswerError extends Error {
  override readonly name = 'ReportAnswerError'
}

export function reportErrorText(error: unknown): string {
  if (error instanceof ReportAnswerError) return error.message
  return errorTextOf(error, {
    unanswered: NO_ANSWER,
    refusals: { forbidden: 'Отчеты доступны только администратору.' },
    otherwise: ({ code, message }) =>
      code === 'invalid'
        ? message || 'Сервер не принял введенное. Проверьте даты и поля.'
        : message || 'Не удалось получить данные. Попробуйте еще раз.',
  })
}
