// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest'
import { DocumentListError, WRONG_LIST_SHAPE, getDocumentList } from './documentList'
import { command } from '../realtime/requests'
import { connectTo, standInForFile, waitFor } from '../../test-support/standIn'

const service = await standInForFile()
beforeEach(async () => {
  await connectTo(service)
})

const doc = (id: string) => ({ id, number: id })
const sentLists = () => service.received().filter((m) => m.c === 'getDocumentList')

describe('paged document lists', () => {
  it('gathers every page of the fixture list with the last page totals', async () => {
    const answer = await getDocumentList({ type: 'order' })
    expect(answer.items.map((d) => d.id)).toEqual(['order-1', 'order-2', 'order-3'])
    expect(answer.total).toBe(3)
    expect(sentLists()[0]).toEqual({ c: 'getDocumentList', p: { type: 'order', pages: true }, r: 4 })
  })

  it('sends stage, offset, maxPages and source only when given', async () => {
    service.setFixtures({ documentLists: { demand: [doc('a'), doc('b'), doc('c')] } })
    // The service lists only the stages asked for.
    const collected = { stage: 'collected' as const }
    service.desk({ stages: { a: collected, b: collected, c: collected } })
    const answer = await getDocumentList({
      type: 'demand',
      stage: ['collected'],
      offset: 1,
      maxPages: 1,
      source: 'ms',
    })
    expect(answer.items.map((d) => d.id)).toEqual(['b', 'c'])
    expect(answer.total).toBe(3)
    await getDocumentList({ type: 'demand', stage: [], offset: 0 })
    expect(sentLists().map((m) => m.p)).toEqual([
      { type: 'demand', pages: true, stage: ['collected'], offset: 1, maxPages: 1, source: 'ms' },
      { type: 'demand', pages: true },
    ])
  })

  it('an empty first page ends the exchange with no items', async () => {
    service.setFixtures({ documentLists: { demand: [] } })
    await expect(getDocumentList({ type: 'demand' })).resolves.toEqual({ items: [], total: 0 })
  })

  it.each([
    ['without final and offset ends', [{ items: [doc('a')] }], ['a']],
    [
      'with offset but no final goes on',
      [
        { items: [doc('a')], offset: 0 },
        { items: [doc('b')], final: true, nextOffset: 2, ozonConfigured: false },
      ],
      ['a', 'b'],
    ],
    [
      'repeating an item keeps it once',
      [
        { items: [doc('a'), doc('b')], final: false },
        { items: [doc('b'), doc('c')], final: true },
      ],
      ['a', 'b', 'c'],
    ],
  ])('a page %s', async (_what, pages, ids) => {
    service.script('getDocumentList', [{ pages }])
    const answer = await getDocumentList({ type: 'x' })
    expect(answer.items.map((d) => d.id)).toEqual(ids)
  })

  it.each([
    ['with items that are not a list', [{ items: { 0: doc('a') }, final: true }]],
    ['without items', [{ final: true, total: 0 }]],
    ['that is no record at all', ['[]']],
    [
      'after a good one',
      [
        { items: [doc('a')], final: false },
        { items: 'b', final: true },
      ],
    ],
  ])('a page %s fails the list as a wrong answer, never as an empty list', async (_what, pages) => {
    // The stand-in sends a page as given, even one that is no record.
    service.script('getDocumentList', [{ pages: pages as Record<string, unknown>[] }])
    const failure = await getDocumentList({ type: 'x' }).catch((e: unknown) => e)
    expect(failure).toBeInstanceOf(DocumentListError)
    expect((failure as DocumentListError).message).toBe(WRONG_LIST_SHAPE)
  })

  it.each([
    ['null', null, undefined],
    ['missing', undefined, undefined],
    ['a text', '12', undefined],
    ['a number', 12, 12],
    ['below zero', -1, undefined],
    ['a fraction', 1.5, undefined],
  ])(
    'a last page whose total and next offset are %s loads, reading them only as counts',
    async (_what, value, read) => {
      service.script('getDocumentList', [
        { pages: [{ items: [doc('a'), 'b', null], final: true, total: value, nextOffset: value }] },
      ])
      const answer = await getDocumentList({ type: 'x' })
      expect(answer.items).toEqual([doc('a')])
      expect(answer.total).toBe(read)
      expect(answer.nextOffset).toBe(read)
    },
  )

  it('takes nextOffset and ozonConfigured from the last page only', async () => {
    service.script('getDocumentList', [
      {
        pages: [
          { items: [doc('a')], final: false, total: 9, ozonConfigured: true },
          { items: [doc('b')], final: true, nextOffset: 2, ozonConfigured: false },
        ],
      },
    ])
    await expect(getDocumentList({ type: 'x' })).resolves.toEqual({
      items: [doc('a'), doc('b')],
      nextOffset: 2,
      ozonConfigured: false,
    })
  })

  it.each([
    [{ error: 'нет связи', errorCode: 'ms-not-connected' }, 'Для этого нужен МойСклад', 'ms-not-connected'],
    [{ error: 'Ошибка: МОЙСКЛАД НЕ ПОДКЛЮЧЁН' }, 'Для этого нужен МойСклад', undefined],
    [{ error: 'сервис занят', errorCode: 'busy' }, 'сервис занят', 'busy'],
  ])('an error page %j fails and keeps the items gathered so far', async (failure, text, code) => {
    service.script('getDocumentList', [{ pages: [{ items: [doc('a')], final: false }, failure] }])
    const error = await getDocumentList({ type: 'x' }).catch((e: unknown) => e)
    expect(error).toBeInstanceOf(DocumentListError)
    expect(error).toMatchObject({ message: text, errorCode: code, partialItems: [doc('a')] })
  })

  it("keeps the service's own explanation beside its code", async () => {
    const failure = {
      error: 'no-integration',
      errorCode: 'no-integration',
      message: ' Подключите Ozon в кабинете ',
    }
    service.script('getDocumentList', [{ pages: [failure] }])
    const error = await getDocumentList({ type: 'shipment' }).catch((e: unknown) => e)
    expect(error).toMatchObject({ errorCode: 'no-integration', serviceMessage: 'Подключите Ozon в кабинете' })
  })

  it('runs one exchange at a time, also after a failure', async () => {
    service.script('getDocumentList', [{ drop: true }, { payload: { error: 'сбой' } }])
    const first = getDocumentList({ type: 'x' })
    const second = getDocumentList({ type: 'x' })
    const third = getDocumentList({ type: 'order' })
    await waitFor(() => sentLists().length === 1, 'first exchange')
    // Messages of one connection arrive in order: once this answer is back,
    // anything sent before it has been received.
    await command('employeeList')
    expect(sentLists()).toHaveLength(1)
    service.push('documentList.result', { items: [doc('a')], final: true })
    await expect(first).resolves.toEqual({ items: [doc('a')] })
    await expect(second).rejects.toThrow('сбой')
    await expect(third).resolves.toMatchObject({ total: 3 })
    await waitFor(() => sentLists().length === 3, 'three exchanges')
  })
})
