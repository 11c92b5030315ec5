import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  appendSignLog,
  clearSignLog,
  formatSignLogTime,
  readSignLog,
  signLogDetail,
  signLogEventLabel,
} from './signLog'

beforeEach(() => localStorage.clear())
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
  vi.unstubAllGlobals()
})

const stored = () => localStorage.getItem('vn_sign_log')

describe('order and cap', () => {
  it('keeps the newest 200, newest first, when the 201st arrives', () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    for (let i = 1; i <= 201; i++) {
      vi.setSystemTime(Date.UTC(2026, 0, 1, 0, 0, i))
      appendSignLog('auth', `tp-${i}`)
    }
    const all = readSignLog()
    expect(all).toHaveLength(200)
    expect(all[0]).toEqual({ at: '2026-01-01T00:03:21.000Z', event: 'auth', thumbprint: 'tp-201' })
    expect(all.at(-1)!.thumbprint).toBe('tp-2')
    expect(JSON.parse(stored()!)).toHaveLength(200)
    expect(readSignLog(5).map((e) => e.thumbprint)).toEqual([
      'tp-201',
      'tp-200',
      'tp-199',
      'tp-198',
      'tp-197',
    ])
  })

  it('stores the note only when one is given', () => {
    appendSignLog('document', 'AB', 'УПД')
    appendSignLog('auth', '')
    expect(JSON.parse(stored()!).map((e: object) => Object.keys(e).sort())).toEqual([
      ['at', 'event', 'thumbprint'],
      ['at', 'event', 'note', 'thumbprint'],
    ])
  })

  it('clears the journal', () => {
    appendSignLog('auth', 'AB')
    clearSignLog()
    expect(stored()).toBeNull()
    expect(readSignLog()).toEqual([])
  })
})

describe('damaged storage', () => {
  it.each([
    ['unreadable JSON', '[{"at":'],
    ['an object', '{"at":"x","event":"auth"}'],
    ['a number', '42'],
    ['null', 'null'],
  ])(
    '%s reads as empty; the next entry starts a new journal and the old text is set aside',
    (_what, text) => {
      localStorage.setItem('vn_sign_log', text)
      expect(readSignLog()).toEqual([])
      appendSignLog('refused', 'AB', 'отказ')
      expect(readSignLog().map((e) => e.note)).toEqual(['отказ'])
      expect(localStorage.getItem('vn_sign_log_damaged')).toBe(text)
      appendSignLog('auth', 'CD')
      expect(readSignLog()).toHaveLength(2)
      clearSignLog()
      expect(localStorage.getItem('vn_sign_log_damaged')).toBeNull()
    },
  )

  it('keeps the first damaged journal when a later one is damaged too', () => {
    localStorage.setItem('vn_sign_log', 'first')
    appendSignLog('auth', 'AB')
    localStorage.setItem('vn_sign_log', 'second')
    appendSignLog('auth', 'AB')
    expect(localStorage.getItem('vn_sign_log_damaged')).toBe('first')
  })

  it('shows only the readable elements of an array', () => {
    const good = { at: '2026-01-01T00:00:00.000Z', event: 'consent', thumbprint: 'AB', note: 'Иванов' }
    localStorage.setItem(
      'vn_sign_log',
      JSON.stringify([good, null, 'x', { event: 'auth' }, { at: 'now', event: 'auth', thumbprint: 5 }]),
    )
    expect(readSignLog()).toEqual([good, { at: 'now', event: 'auth', thumbprint: '' }])
  })

  it('a storage failure is logged and the caller goes on', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    vi.stubGlobal('localStorage', {
      getItem: () => null,
      setItem: () => {
        throw new Error('quota')
      },
    })
    expect(() => appendSignLog('auth', 'AB')).not.toThrow()
    expect(warn).toHaveBeenCalledWith('[ЧЗ] не удалось записать в журнал подписей:', expect.any(Error))
  })
})

describe('labels and texts', () => {
  it.each([
    ['auth', 'Подпись для Честного Знака'],
    ['document', 'Подпись документа'],
    ['refused', 'Отказ в подписи'],
    ['token', 'Токен Честного Знака получен'],
    ['stand', 'Контур Честного Знака переключен'],
    ['consent', 'Разрешение выдано'],
    ['revoke', 'Разрешение отозвано'],
    ['custom', 'custom'],
    ['toString', 'toString'],
  ])('event %s shows as %s', (event, label) => {
    expect(signLogEventLabel(event)).toBe(label)
  })

  it.each([
    ['a note', { thumbprint: 'A'.repeat(40), note: 'УПД' }, 'УПД'],
    ['40 characters', { thumbprint: '0123456789ABCDEF0123456789ABCDEF0123WXYZ' }, 'Сертификат 012345…WXYZ'],
    ['13 characters', { thumbprint: '0123456789ABC' }, 'Сертификат 012345…9ABC'],
    ['12 characters', { thumbprint: '0123456789AB' }, 'Сертификат 0123456789AB'],
    ['nothing', { thumbprint: '' }, ''],
  ])('the detail line with %s', (_what, fields, text) => {
    expect(signLogDetail({ at: '', event: 'auth', ...fields })).toBe(text)
  })

  it('formats a date with the month as a word and leaves other text as it is', () => {
    const at = new Date(2026, 2, 5, 9, 7)
    const text = formatSignLogTime(at.toISOString())
    expect(text).toMatch(/^5 марта.*09:07$/)
    expect(formatSignLogTime('вчера')).toBe('вчера')
    expect(formatSignLogTime('')).toBe('')
  })
})
