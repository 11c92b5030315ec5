// What the list shows and in which order, and the texts of its cards.
import { describe, expect, it } from 'vitest'
import { initialRoleState, type RoleState } from '../documents/roles'
import type { StockDocument } from '../documents/records'
import type { CompletedEntry } from '../documents/completedDocs'
import { cardDate, completionMark, positionsText } from './cardText'
import {
  documentsNumbered,
  goneDocuments,
  listChoices,
  looksLikeDocumentNumber,
  orderedDocuments,
  searchDocuments,
  sortDocuments,
  STATUS_FILTERS,
  type SortKey,
} from './listView'

function doc(id: string, extra: Partial<StockDocument> = {}): StockDocument {
  return {
    id,
    type: 'order',
    number: id,
    date: '2026-01-10T09:00:00',
    counterparty: '',
    warehouse: '',
    status: 'pending',
    totalPositions: 0,
    checkedPositions: 0,
    products: [],
    ...extra,
  }
}

const numbers = (rows: readonly StockDocument[]) => rows.map((d) => d.number)

describe('search', () => {
  const rows = [
    doc('a', { number: '00123', counterparty: 'ООО Ромашка' }),
    doc('b', { number: '1230' }),
    doc('c', { number: '0124', counterparty: 'ИП Сидоров' }),
  ]

  it.each([
    { text: ' 00123 ', want: ['00123'] },
    { text: '123', want: ['00123'] },
    { text: '0000124', want: ['0124'] },
    { text: '000', want: [] },
    { text: '1230', want: ['1230'] },
  ])('the number "$text" opens $want', ({ text, want }) => {
    expect(numbers(documentsNumbered(rows, text))).toEqual(want)
  })

  it('an all-zero number matches a document numbered 0', () => {
    expect(numbers(documentsNumbered([doc('z', { number: '000' })], '0'))).toEqual(['000'])
  })

  it.each([
    { text: '', want: ['00123', '1230', '0124'] },
    { text: '  ', want: ['00123', '1230', '0124'] },
    { text: '123', want: ['00123', '1230'] },
    { text: 'ромаШ', want: ['00123'] },
    { text: ' сидоров ', want: ['0124'] },
  ])('the search field "$text" keeps $want in their order', ({ text, want }) => {
    expect(numbers(searchDocuments(rows, text))).toEqual(want)
  })

  it.each([
    ['00123', true],
    [' A-17 ', true],
    ['abc', false],
    ['12 34', false],
    ['', false],
    ['1'.repeat(40), true],
    ['1'.repeat(41), false],
  ])('"%s" looks like a document number: %s', (text, want) => {
    expect(looksLikeDocumentNumber(text)).toBe(want)
  })
})

describe('sort', () => {
  const rows = [
    doc('1', { number: 'А-10', date: '2026-01-02T10:00:00' }),
    doc('2', { number: 'а-9', date: '2026-01-03T10:00:00' }),
    doc('3', { number: 'Б-1', date: '2026-01-01T10:00:00', moment: '2026-01-05T08:00:00' }),
    doc('4', { number: 'Ё-2', date: '2026-01-03T10:00:00' }),
    doc('5', { number: 'Е-3', date: '2026-01-04 10:00:00' }),
  ]

  it.each<{ key: SortKey; want: string[] }>([
    // Numbers as Russian text: case and ё/е aside, digits by value.
    { key: 'number-asc', want: ['а-9', 'А-10', 'Б-1', 'Ё-2', 'Е-3'] },
    { key: 'number-desc', want: ['Е-3', 'Ё-2', 'Б-1', 'А-10', 'а-9'] },
    // The moment wins over the date; equal dates fall back to the number.
    { key: 'date-desc', want: ['Б-1', 'Е-3', 'Ё-2', 'а-9', 'А-10'] },
    { key: 'date-asc', want: ['А-10', 'а-9', 'Ё-2', 'Е-3', 'Б-1'] },
  ])('$key', ({ key, want }) => {
    expect(numbers(sortDocuments(rows, key))).toEqual(want)
  })
})

describe('filters, tabs and documents finished here', () => {
  const day = 24 * 60 * 60 * 1000
  const now = Date.now()
  const completed = new Map<string, CompletedEntry>([
    ['c-old', { at: now - 2 * day, by: 'Анна', role: 'collector' }],
    ['c-new', { at: now - day, by: '' }],
    [
      'gone',
      {
        at: now,
        by: '',
        role: 'collector',
        doc: { type: 'order', number: '77', counterparty: 'ООО', date: '2026-01-01', positions: 4 },
      },
    ],
    [
      'other-type',
      { at: now, by: '', doc: { type: 'shipment', number: '8', counterparty: '', date: '', positions: 1 } },
    ],
  ])
  const listed = [
    doc('p', { number: '1' }),
    doc('w', { number: '2', status: 'in_progress' }),
    doc('c-old', { number: '3', status: 'completed' }),
    doc('c-new', { number: '4', status: 'completed' }),
    doc('c-service', { number: '5', status: 'completed' }),
  ]
  const gone = goneDocuments('order', listed, completed)

  it('a gone document is a completed row of its summary', () => {
    expect(gone).toEqual([
      doc('gone', {
        number: '77',
        counterparty: 'ООО',
        date: '2026-01-01',
        status: 'completed',
        totalPositions: 4,
        checkedPositions: 4,
      }),
    ])
  })

  const noRoles = initialRoleState()
  it.each([
    { filter: 'all', want: ['2', '1'] },
    { filter: 'pending', want: ['1'] },
    { filter: 'in_progress', want: ['2'] },
    // Finished here, newest first; the service's own completions after them.
    { filter: 'completed', want: ['77', '4', '3', '5'] },
  ])('without roles, the filter $filter shows $want', ({ filter, want }) => {
    const choice = STATUS_FILTERS.find((f) => f.id === filter)!
    const rows = orderedDocuments({ listed, gone, completed, roles: noRoles, choice, sort: 'number-desc' })
    expect(numbers(rows)).toEqual(want)
  })

  const collector: RoleState = { ...noRoles, enabled: true, roles: ['collector'], activeRole: 'collector' }
  const staged = [
    doc('p', { number: '1', stage: 'new' }),
    doc('c-old', { number: '3', stage: 'new', status: 'completed' }),
    doc('k', { number: '6', stage: 'collecting' }),
    doc('x', { number: '7', stage: 'checked', status: 'completed' }),
  ]
  it.each([
    // Finished here as a collector: hidden from "Новые" even while the service says new.
    { tab: 'new', want: ['1'] },
    { tab: 'collecting', want: ['6'] },
    { tab: 'collected', want: ['77', '3', '7'] },
  ])('a collector on the tab $tab sees $want', ({ tab, want }) => {
    const choice = listChoices(collector).find((c) => c.id === tab)!
    const rows = orderedDocuments({
      listed: staged,
      gone: goneDocuments('order', staged, completed),
      completed,
      roles: collector,
      choice,
      sort: 'number-asc',
    })
    expect(numbers(rows)).toEqual(want)
  })
})

describe('card texts', () => {
  it.each([
    { date: '2026-01-10', moment: undefined, want: { day: '10.01.26', time: '' } },
    { date: '2026-01-10 09:05:00', moment: undefined, want: { day: '10.01.26', time: '09:05' } },
    { date: '2026-01-10', moment: '2026-03-02T18:30:00', want: { day: '02.03.26', time: '18:30' } },
    { date: '', moment: undefined, want: { day: '', time: '' } },
  ])('date $date, moment $moment', ({ date, moment, want }) => {
    expect(cardDate({ date, moment })).toEqual(want)
  })

  const now = new Date(2026, 2, 10, 15, 0)
  it.each([
    { at: new Date(2026, 2, 10, 9, 5), by: 'Анна ', want: 'Анна · сегодня в 09:05' },
    { at: new Date(2026, 2, 9, 23, 59), by: '', want: 'вчера в 23:59' },
    { at: new Date(2026, 2, 8, 7, 0), by: 'Олег', want: 'Олег · 08.03 в 07:00' },
    { at: new Date(2026, 1, 28, 7, 0), by: '', want: '28.02 в 07:00' },
  ])('completion mark $want', ({ at, by, want }) => {
    expect(completionMark({ at: at.getTime(), by }, now)).toBe(want)
  })

  it('positions: checked/total, a dash without positions', () => {
    expect(positionsText({ checkedPositions: 2, totalPositions: 5 })).toBe('2/5')
    expect(positionsText({ checkedPositions: 0, totalPositions: 0 })).toBe('—')
  })
})
