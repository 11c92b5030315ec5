// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { errorTextOf, type ErrorTexts } from './errorTextOf'
import { RefusalError, refusalFromReply, timeoutError } from './errors'
import { refusalText } from './refusalText'

const refused = (code: string, message = '') => new RefusalError(message, { code, message })
const table = { forbidden: 'Только администратору.' }
const ownWords = (info: { message: string }) => info.message || 'Не вышло.'
const withFailures: ErrorTexts = { unanswered: 'Нет ответа.', failed: (message) => `Сбой: ${message}` }

describe('the text of a failed request', () => {
  it.each<[string, unknown, ErrorTexts, string]>([
    ['no answer', new Error('timeout'), { unanswered: 'Нет ответа.', refusals: table }, 'Нет ответа.'],
    ['a thrown text', 'сбой', { unanswered: 'Нет ответа.' }, 'Нет ответа.'],
    [
      'a code of the table',
      refused('forbidden', 'нельзя'),
      { unanswered: '', refusals: table },
      'Только администратору.',
    ],
    [
      'a code the table lacks, handled',
      refused('invalid', 'Плохая дата'),
      { unanswered: '', refusals: table, otherwise: ownWords },
      'Плохая дата',
    ],
    [
      'a code the table lacks, handled, no message',
      refused('invalid'),
      { unanswered: '', otherwise: ownWords },
      'Не вышло.',
    ],
    ['a failure of its own words', new Error('диск полон'), withFailures, 'Сбой: диск полон'],
    ['a thrown text of its own words', 'сбой', withFailures, 'Сбой: сбой'],
    ['no answer beside failures of their own words', timeoutError(), withFailures, 'Нет ответа.'],
    [
      'a code the table lacks, read from its reply',
      refusalFromReply({ error: 'already-registered', hint: 'Уберите прежний.' }),
      { unanswered: '', otherwise: (_info, reply) => String(reply.hint) },
      'Уберите прежний.',
    ],
    [
      'a table row inherited from Object',
      refused('toString'),
      { unanswered: '', refusals: table },
      refusalText({ code: 'toString', message: '' }),
    ],
  ])('%s', (_name, e, texts, text) => {
    expect(errorTextOf(e, texts)).toBe(text)
  })

  it('a refusal without a row and without handling gets the general refusal text', () => {
    const info = { code: 'busy', message: '' }
    expect(errorTextOf(new RefusalError('', info), { unanswered: '' })).toBe(refusalText(info))
  })
})
