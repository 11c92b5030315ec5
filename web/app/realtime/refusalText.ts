// Russian texts for the service's refusal codes, as the worker sees them.
import type { RefusalInfo } from './errors'

export interface RefusalContext {
  positionName?: string
}

/** Codes that a document completion passes on as the refusal itself. */
export const DOCUMENT_REFUSAL_CODES: ReadonlySet<string> = new Set([
  'taken',
  'wrong-stage',
  'option-off',
  'own-document',
  'forbidden',
  'start-required',
  'boxes-required',
  'reason-required',
  'role-not-assigned',
  'answers-invalid',
])

export const STAGE_NAMES: Readonly<Record<string, string>> = {
  new: 'Новый',
  collecting: 'Собирается',
  collected: 'Ждет проверки',
  checked: 'Проверен',
}

export const FEATURE_NAMES: Readonly<Record<string, string>> = {
  roles: 'Роли и повторный контроль',
  scenarios: 'Сценарии',
  timesheet: 'Табель учета рабочего времени',
  editQuantity: 'Изменение количества позиций',
  workLog: 'Журнал шагов и отчет по выработке',
}

function collectorName(collector: RefusalInfo['collector']): string {
  if (typeof collector === 'string') return collector.trim()
  if (collector && typeof collector.name === 'string') return collector.name.trim()
  return ''
}

function clockTime(startedAt: string | undefined): string {
  if (!startedAt) return ''
  const at = new Date(startedAt)
  if (Number.isNaN(at.getTime())) return ''
  const two = (n: number) => String(n).padStart(2, '0')
  return `${two(at.getHours())}:${two(at.getMinutes())}`
}

function known(table: Readonly<Record<string, string>>, key: string | undefined): string | undefined {
  return key !== undefined && Object.hasOwn(table, key) ? table[key] : undefined
}

export function refusalText(info: RefusalInfo, context: RefusalContext = {}): string {
  const message = info.message
  switch (info.code) {
    case 'taken': {
      const name = collectorName(info.collector)
      const time = clockTime(info.startedAt)
      if (name && time)
        return `Документ уже собирает ${name} с ${time}. Возьмите другой или попросите его отпустить.`
      if (name) return `Документ уже собирает ${name}. Возьмите другой или попросите его отпустить.`
      return message || 'Документ уже взят в работу другим сотрудником. Возьмите другой.'
    }
    case 'wrong-stage': {
      const stage = known(STAGE_NAMES, info.stage)
      if (stage)
        return `С этим документом уже нельзя это сделать: сейчас он в состоянии «${stage.toLowerCase()}». Обновите список.`
      return 'Документ уже ушел на другой этап. Обновите список.'
    }
    case 'option-off': {
      const feature = known(FEATURE_NAMES, info.feature)
      if (feature)
        return (
          'Опция ' +
          `«${feature}»` +
          ' подключена, но выключена в настройках. Включить ее может администратор.'
        )
      return 'Повторный контроль не подключен для вашего аккаунта. Обратитесь к администратору.'
    }
    case 'own-document':
      return 'Этот заказ собирали вы — проверить его должен другой сотрудник.'
    case 'forbidden':
      return message || 'У вас нет прав на это действие. Обратитесь к администратору.'
    case 'start-required':
      return 'Сначала возьмите документ в работу, потом завершайте.'
    case 'boxes-required':
      return 'Укажите, сколько получилось коробок.'
    case 'reason-required':
      if (context.positionName) return `Укажите причину недобора по позиции «${context.positionName}».`
      return 'Укажите причину недобора по каждой недобранной позиции.'
    case 'role-not-assigned':
      return 'Эта роль вам не назначена. Попросите администратора добавить ее.'
    case 'answers-invalid':
      return message || 'Ответьте на вопросы и проверьте введенное.'
    case 'invalid':
      return message || 'Сервер не принял введенное. Проверьте поля.'
    case 'limit-printers-per-point':
      return 'На одном рабочем месте — два принтера. Чтобы добавить этот, уберите один из прежних.'
    default:
      return message || 'Не удалось выполнить. Попробуйте еще раз.'
  }
}
