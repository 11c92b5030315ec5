import { afterEach, describe, expect, it, vi } from 'vitest'
import { clearedAtText, readAccountOptions } from './accountOptions'
import { accountLinks, adminLinks, needsMoyskladNote } from './adminLinks'
import { withPendingReasons } from './controlSettingsForm'
import { defaultControlSettings, validateControlSettings } from '../documents/controlSettings'

describe('menus', () => {
  it('gives links to an administrator only, in their order', () => {
    expect(adminLinks(false)).toEqual([])
    expect(adminLinks(true).map((l) => l.id)).toEqual([
      'account',
      'employees',
      'control',
      'scenarios',
      'reports',
      'timesheet',
    ])
  })

  it.each([
    [true, ['', '', '', '']],
    [false, ['Нужен МойСклад', '', '', '']],
  ])('with the inventory system %s the notes are %j', (moysklad, notes) => {
    expect(accountLinks.map((l) => needsMoyskladNote(l, moysklad))).toEqual(notes)
  })
})

describe('account options', () => {
  it.each([
    [{ assortmentSearch: true, photos: 1, assortmentNightly: 'true' }, [true, false, false, false]],
    [{ photos: true, configured: true }, [false, true, false, true]],
    [null, [false, false, false, false]],
  ])('%j reads as exactly-true switches', (answer, flags) => {
    const read = readAccountOptions(answer)
    expect([read.assortmentSearch, read.photos, read.assortmentNightly, read.configured]).toEqual(flags)
  })

  it('keeps text notes, and the previous notes when the answer has none', () => {
    const first = readAccountOptions({ notes: { assortmentSearch: 'Тариф', photos: 5, other: 'x' } })
    expect(first.notes).toEqual({ assortmentSearch: 'Тариф' })
    expect(readAccountOptions({ photos: true }, first).notes).toEqual({ assortmentSearch: 'Тариф' })
    expect(readAccountOptions({ notes: {} }, first).notes).toEqual({})
  })
})

describe('the barcode cache date', () => {
  afterEach(() => vi.unstubAllEnvs())

  it.each([
    [new Date(2025, 3, 5, 9, 7).toISOString(), 'Сброшен 05.04.2025 09:07'],
    [new Date(2024, 11, 31, 23, 59).toISOString(), 'Сброшен 31.12.2024 23:59'],
    ['не дата', ''],
    [null, ''],
    ['', ''],
  ])('%s reads %j', (at, text) => {
    expect(clearedAtText(at)).toBe(text)
  })
})

describe('control settings as saved', () => {
  const settings = { ...defaultControlSettings(), shortfallReasons: ['брак'] }

  it.each<[string, { shortfall: string; release: string }, string[], string[]]>([
    ['a typed reason is added', { shortfall: ' пересорт ', release: '' }, ['брак', 'пересорт'], []],
    ['a repeat differing in case is not', { shortfall: ' БРАК ', release: 'Обед' }, ['брак'], ['Обед']],
    ['blank drafts add nothing', { shortfall: '  ', release: '' }, ['брак'], []],
  ])('%s', (_, pending, shortfall, release) => {
    const saved = withPendingReasons(settings, pending)
    expect(saved.shortfallReasons).toEqual(shortfall)
    expect(saved.releaseReasons).toEqual(release)
    expect(settings.shortfallReasons).toEqual(['брак'])
  })

  it.each<[string, Partial<typeof settings>, { shortfall: string; release: string }, string[]]>([
    [
      'a required reason with an empty list is refused',
      { shortfallReasons: [], shortfallReasonRequired: true },
      { shortfall: '', release: '' },
      ['Причина обязательна, а список причин пуст — добавьте хотя бы одну'],
    ],
    [
      'a typed reason fills the required list',
      { shortfallReasons: [], shortfallReasonRequired: true },
      { shortfall: 'брак', release: '' },
      [],
    ],
    ['the release list may stay empty', { releaseReasonRequired: true }, { shortfall: '', release: '' }, []],
    [
      'the 51st reason is too many',
      { shortfallReasons: Array.from({ length: 50 }, (_, i) => `п${i}`) },
      { shortfall: 'еще одна', release: '' },
      ['Причин не больше 50'],
    ],
    [
      'a reason of 101 characters is too long',
      { releaseReasons: ['я'.repeat(101)] },
      { shortfall: '', release: '' },
      ['Причина снятия не длиннее 100 знаков'],
    ],
  ])('%s', (_, change, pending, messages) => {
    expect(validateControlSettings(withPendingReasons({ ...settings, ...change }, pending))).toEqual(messages)
  })
})
