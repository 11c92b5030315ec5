import { describe, expect, it } from 'vitest'
import { hasJwtShape, isJwtExpired, jwtExpiresAt } from './jwt'

const b64url = (text: string) => Buffer.from(text, 'utf8').toString('base64url')
const tokenWith = (payload: string) => `${b64url('{"alg":"HS256"}')}.${payload}.sig`

describe('jwtExpiresAt', () => {
  it.each<[string, string | null, number | null]>([
    ['a plain exp', tokenWith(b64url('{"exp":1700000000}')), 1_700_000_000_000],
    // 17 bytes of JSON: 23 characters, one short of a padded group.
    ['a payload that needs padding', tokenWith(b64url('{"exp":170000000}')), 170_000_000_000],
    ['URL-safe characters and UTF-8 text', tokenWith(b64url('{"name":"Сборщик ?>>","exp":5}')), 5000],
    ['exp as text', tokenWith(b64url('{"exp":"1700000000"}')), null],
    ['no exp', tokenWith(b64url('{"sub":"x"}')), null],
    ['a payload that is not JSON', tokenWith(b64url('exp=5')), null],
    ['a JSON value that is not an object', tokenWith(b64url('5')), null],
    ['invalid UTF-8', tokenWith(Buffer.from([0x7b, 0xff, 0x7d]).toString('base64url')), null],
    ['garbage characters', tokenWith('%%%'), null],
    ['one part only', 'not-a-token', null],
    ['"demo"', 'demo', null],
    ['the empty text', '', null],
    ['none', null, null],
  ])('reads %s', (_what, token, expected) => {
    expect(jwtExpiresAt(token)).toBe(expected)
  })

  it('uses fixtures that lack padding and hold URL-safe characters', () => {
    expect(b64url('{"exp":170000000}').length % 4).not.toBe(0)
    expect(b64url('{"name":"Сборщик ?>>","exp":5}')).toMatch(/[-_]/)
  })
})

describe('isJwtExpired', () => {
  const token = tokenWith(b64url('{"exp":100}'))
  it.each([
    [99_999, false],
    [100_000, true],
    [100_001, true],
  ])('at %i ms is %s', (now, expired) => {
    expect(isJwtExpired(token, now)).toBe(expired)
  })

  it('counts an unreadable token as expired', () => {
    expect(isJwtExpired('garbage', 0)).toBe(true)
  })
})

it.each([
  ['a.b.c', true],
  ['a.b', false],
  ['a.b.c.d', false],
])('hasJwtShape(%s) is %s', (token, expected) => {
  expect(hasJwtShape(token)).toBe(expected)
})
