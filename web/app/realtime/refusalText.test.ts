import { describe, expect, it } from 'vitest'
import { refusalFromReply, type RefusalInfo } from './errors'
import { refusalText } from './refusalText'

const at = new Date(2026, 0, 5, 9, 7).toISOString()
const info = (code: string, rest: Partial<RefusalInfo> = {}): RefusalInfo => ({ code, message: '', ...rest })

describe('refusalText', () => {
  it.each<[RefusalInfo, string]>([
    [
      info('taken', { collector: ' Анна ', startedAt: at }),
      'Документ уже собирает Анна с 09:07. Возьмите другой или попросите его отпустить.',
    ],
    [
      info('taken', { collector: { name: 'Пётр ' }, startedAt: 'вчера' }),
      'Документ уже собирает Пётр. Возьмите другой или попросите его отпустить.',
    ],
    [info('taken', { message: 'занят' }), 'занят'],
    [info('taken', { collector: '  ' }), 'Документ уже взят в работу другим сотрудником. Возьмите другой.'],
    [
      info('wrong-stage', { stage: 'collected' }),
      'С этим документом уже нельзя это сделать: сейчас он в состоянии «ждет проверки». Обновите список.',
    ],
    [info('wrong-stage', { stage: 'lost' }), 'Документ уже ушел на другой этап. Обновите список.'],
    [
      info('option-off', { feature: 'workLog' }),
      'Опция «Журнал шагов и отчет по выработке» подключена, но выключена в настройках. Включить ее может администратор.',
    ],
    [info('option-off'), 'Повторный контроль не подключен для вашего аккаунта. Обратитесь к администратору.'],
    [
      info('own-document', { message: 'x' }),
      'Этот заказ собирали вы — проверить его должен другой сотрудник.',
    ],
    [info('forbidden', { message: 'нельзя' }), 'нельзя'],
    [info('forbidden'), 'У вас нет прав на это действие. Обратитесь к администратору.'],
    [info('start-required'), 'Сначала возьмите документ в работу, потом завершайте.'],
    [info('boxes-required'), 'Укажите, сколько получилось коробок.'],
    [info('reason-required'), 'Укажите причину недобора по каждой недобранной позиции.'],
    [info('role-not-assigned'), 'Эта роль вам не назначена. Попросите администратора добавить ее.'],
    [info('answers-invalid'), 'Ответьте на вопросы и проверьте введенное.'],
    [info('invalid'), 'Сервер не принял введенное. Проверьте поля.'],
    [info('invalid', { message: 'Неверная дата' }), 'Неверная дата'],
    [
      info('limit-printers-per-point', { message: 'x' }),
      'На одном рабочем месте — два принтера. Чтобы добавить этот, уберите один из прежних.',
    ],
    [info('something-new'), 'Не удалось выполнить. Попробуйте еще раз.'],
    [info('something-new', { message: 'Сбой' }), 'Сбой'],
  ])('%j reads %s', (refusal, text) => {
    expect(refusalText(refusal)).toBe(text)
  })

  it('names the position when the caller knows it', () => {
    expect(refusalText(info('reason-required'), { positionName: 'Кружка' })).toBe(
      'Укажите причину недобора по позиции «Кружка».',
    )
  })
})

describe('refusalFromReply', () => {
  it.each([
    [{ ok: true }, null],
    [{ error: '' }, null],
    [{ errorCode: 'taken' }, 'taken'],
    [{ errorCode: 'taken', message: 'm' }, 'm'],
    [{ errorCode: 'taken', message: 'm', error: 'e' }, 'e'],
  ])('%j fails with %s', (reply, message) => {
    expect(refusalFromReply(reply)?.message ?? null).toBe(message)
  })

  it('reads the refusal details, arrays only when they are arrays', () => {
    const refusal = refusalFromReply({
      errorCode: 'answers-invalid',
      error: 'e',
      collector: { name: 'А' },
      startedAt: at,
      stage: 'checked',
      positionId: 'p',
      feature: 'roles',
      missing: ['q1'],
      wrong: 'not a list',
    })
    expect(refusal?.name).toBe('RefusalError')
    expect(refusal?.info).toEqual({
      code: 'answers-invalid',
      message: 'e',
      error: 'e',
      collector: { name: 'А' },
      startedAt: at,
      stage: 'checked',
      positionId: 'p',
      feature: 'roles',
      missing: ['q1'],
    })
  })
})
