import { describe, expect, it } from 'vitest'
import { refusalFromReply } from '../realtime'
import { readableDurations } from './durations'
import { phoneFailure, pinFailure, sendButton } from './failures'
import { maskPinInput } from './pinInput'
import { codeDigits, formatCode, formatPhone, isCodeValid, isMobilePhone, normalisePhone } from './phoneInput'

describe('activation PIN field', () => {
  it.each([
    ['1', false, '1'],
    ['1234', false, '1234-'],
    ['1234-5', false, '1234-5'],
    ['12345678', false, '1234-5678'],
    ['1234-56789', false, '1234-5678'],
    ['12a3-4b', false, '1234-'],
    // Deleting the dash takes the fourth digit with it.
    ['1234', true, '123'],
    ['1234-', true, '1234-'],
    ['1234-5', true, '1234-5'],
  ])('%s (deletion %s) shows %s', (typed, deletion, shown) => {
    expect(maskPinInput(typed, deletion)).toBe(shown)
  })
})

describe('phone numbers', () => {
  it.each([
    ['8 (900) 123-45-67', '79001234567', true, '+7 900 123-45-67'],
    ['+7 900 123 45 67', '79001234567', true, '+7 900 123-45-67'],
    ['9001234567', '79001234567', true, '+7 900 123-45-67'],
    ['8 495 123-45-67', '74951234567', false, '+7 495 123-45-67'],
    [' 12345 ', '12345', false, '12345'],
  ])('%s is sent as %s', (input, digits, mobile, shown) => {
    expect(normalisePhone(input)).toBe(digits)
    expect(isMobilePhone(input)).toBe(mobile)
    expect(formatPhone(input)).toBe(shown)
  })
})

describe('SMS codes', () => {
  it.each([
    ['123456', 6, '123-456', true],
    ['1234567', 6, '123-456', true],
    ['12345678', null, '1234-5678', true],
    ['1234', null, '1234', true],
    ['123', null, '123', false],
  ])('%s with length %s reads %s', (input, length, shown, valid) => {
    const digits = codeDigits(input, length)
    expect(formatCode(digits)).toBe(shown)
    expect(isCodeValid(formatCode(digits), length)).toBe(valid)
  })

  it('refuses letters in the code field', () => {
    expect(isCodeValid('12a456', null)).toBe(false)
  })
})

describe('durations in service messages', () => {
  it.each([
    ['retry in 1h5m', 'retry in 1 час 5 минут'],
    ['wait 61s', 'wait 61 секунду'],
    ['wait 2m30.5s', 'wait 2 минуты 31 секунду'],
    ['wait 0s', 'wait 0 секунд'],
    ['22 minutes 3h', '22 minutes 3 часа'],
    ['in 12m or 14s', 'in 12 минут or 14 секунд'],
    ['order abc5s and 15sms stay', 'order abc5s and 15sms stay'],
  ])('%s', (message, readable) => {
    expect(readableDurations(message)).toBe(readable)
  })
})

describe('PIN refusals', () => {
  it.each([
    [new Error('timeout'), { kind: 'text', text: 'Сервер не ответил вовремя. Попробуйте еще раз. (651273)' }],
    [new Error('Too many attempts. Wait 30s'), { kind: 'lock', seconds: 30 }],
    [new Error('PIN expired'), { kind: 'text', text: 'Неверный код или истек срок действия.' }],
    [new Error('Устройство заблокировано'), { kind: 'text', text: 'Устройство заблокировано' }],
    [new Error(''), { kind: 'text', text: 'Ошибка авторизации. Попробуйте еще раз.' }],
    [
      refusalFromReply({ error: 'Too many attempts. Wait 12s', message: 'Подождите' })!,
      { kind: 'lock', seconds: 12 },
    ],
    [
      refusalFromReply({ error: { reason: 'pin' }, message: 'm' })!,
      { kind: 'text', text: 'Ошибка авторизации. Попробуйте еще раз.' },
    ],
  ])('%s', (error, outcome) => {
    expect(pinFailure(error)).toEqual(outcome)
  })
})

describe('phone refusals', () => {
  const phoneError = (code: string, message = '', retryAfter?: number) =>
    refusalFromReply({ errorCode: code, error: message, retryAfter })!

  it.each([
    [
      phoneError('internal'),
      'Временный сбой отправки SMS. Повторите через пару минут или войдите по пин-коду.',
      60,
      false,
    ],
    [phoneError('cooldown', 'wait 90s', 90), 'wait 90 секунд', 90, false],
    [
      phoneError('wrong_code'),
      'Код не подошел. Проверьте последнюю SMS — код из предыдущей уже не действует.',
      undefined,
      false,
    ],
    [
      phoneError('locked'),
      'Войти по телефону сейчас не получится. Попробуйте позже или войдите по пин-коду.',
      undefined,
      true,
    ],
    [
      phoneError('odd', 'boom'),
      'Войти не удалось: «boom». Если повторится — напишите в поддержку.',
      undefined,
      false,
    ],
    [new Error('timeout'), 'Сервер не ответил вовремя. Попробуйте еще раз.', undefined, false],
    [
      refusalFromReply({ errorCode: 'odd', error: { reason: 'code' }, message: 'm' })!,
      'Войти не удалось. Проверьте связь и попробуйте еще раз.',
      undefined,
      false,
    ],
    [
      new Error('socket closed'),
      'Войти не удалось: «socket closed». Если повторится — напишите в поддержку.',
      undefined,
      false,
    ],
  ])('%s', (error, text, resendSeconds, backToPhone) => {
    expect(phoneFailure(error)).toEqual({ text, resendSeconds, backToPhone })
  })
})

describe('the send-code button', () => {
  const base = { sending: false, resendSeconds: 0, phone: '+7 900 123-45-67', offer: true, privacy: true }
  it.each([
    [{ sending: true }, false, 'Отправляем…'],
    [{ resendSeconds: 42 }, false, 'Отправить код повторно через 42 с'],
    [{ phone: '' }, false, 'Получить код'],
    [{ offer: false }, false, 'Получить код'],
    [{}, true, 'Получить код'],
  ])('%o', (change, enabled, label) => {
    const button = sendButton({ ...base, ...change })
    expect(button.enabled).toBe(enabled)
    expect(button.label).toBe(label)
  })

  it.each([
    [{ phone: '' }, null],
    [{ phone: '8495' }, 'Номер мобильного телефона — 10 цифр после восьмерки или +7.'],
    [
      { offer: false, privacy: false },
      'Отметьте согласие с офертой и на обработку персональных данных — без этого мы не можем отправить SMS на ваш номер.',
    ],
    [
      { privacy: false },
      'Отметьте согласие на обработку персональных данных — без этого мы не можем отправить SMS на ваш номер.',
    ],
  ])('hint for %o', (change, hint) => {
    expect(sendButton({ ...base, ...change }).hint).toBe(hint)
  })
})
