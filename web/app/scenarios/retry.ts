// An administrator's retry of a failed scenario run.
import { command, errorTextOf, refusalText } from '../realtime'

export const RETRY_QUEUED_TEXT = 'Повтор поставлен в очередь, ждем результат'
const NO_ANSWER = 'Нет ответа. Проверьте связь и нажмите «Повторить» еще раз.'

const REFUSALS: Readonly<Record<string, string>> = {
  forbidden: 'Повторить сценарий может только администратор.',
  'not-found': 'Этот запуск уже не найден на сервере. Проверьте документ в МоемСкладе.',
  invalid: 'Запуск уже не в ошибке — повторять нечего. Обновите документ.',
}

export async function retryScenarioRun(runId: string): Promise<void> {
  await command('scenarioRetry', { runId })
}

export function retryErrorText(error: unknown): string {
  return errorTextOf(error, {
    unanswered: NO_ANSWER,
    refusals: REFUSALS,
    otherwise: (info) => info.message || refusalText(info),
  })
}
