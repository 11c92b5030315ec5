// @vitest-environment node
// A reply gathered from many pages is bounded as a whole: pages each well
// under the frame's bound still fail the reply once their sum is over its
// bound, with the line of one oversized frame, and the next request of the
// name gets its own answer, not the rest of the refused one.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { WRONG_ANSWER } from './errors'
import { MAX_MESSAGE_CHARS, REPLY_TOO_LARGE_TEXT } from './boundedParser'
import { MAX_REPLY_CHARS, MAX_REPLY_ROWS } from './pagedExchange'
import { getDocumentList } from '../documents/documentList'
import { fetchDocumentProducts } from '../documents/documentContents'
import { readPosition } from '../documents/records'
import { connectTo, standInForFile } from '../../test-support/standIn'
import { onHeldClock } from '../../test-support/heldClock'

vi.mock('../documents/dataCache', () => ({
  readCachedDocument: () => null,
  writeCachedDocument: () => true,
}))

const service = await standInForFile()
beforeEach(async () => {
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  await connectTo(service)
})

const PAGES = 12
// Over the bound at the tenth page, so the rest of the reply is still on its way when it is refused.
const bigText = 'ש'.repeat(MAX_REPLY_CHARS / 10 + 1)
const rowsPerPage = MAX_REPLY_ROWS / 10 + 1

/** The pages of one reply; `last` marks the final one as the reader of that reply reads it. */
function pages(page: (i: number) => Record<string, unknown>, last: Record<string, unknown>) {
  return Array.from({ length: PAGES }, (_, i) => ({ ...page(i), ...(i === PAGES - 1 ? last : {}) }))
}

const listPages = {
  characters: pages((i) => ({ items: [{ id: `d${i}`, counterparty: bigText }], final: false, offset: i }), {
    final: true,
  }),
  rows: pages(
    (i) => ({
      items: Array.from({ length: rowsPerPage }, (_, j) => ({ id: `d${i}-${j}` })),
      final: false,
      offset: i,
    }),
    { final: true },
  ),
}

const contentsPages = {
  characters: pages((i) => ({ items: [{ id: `p${i}`, name: bigText, quantity: 1 }], final: false }), {
    final: true,
  }),
  rows: pages(
    (i) => ({
      items: Array.from({ length: rowsPerPage }, (_, j) => ({ id: `p${i}-${j}`, quantity: 1 })),
      final: false,
    }),
    { final: true },
  ),
}

describe.each(['characters', 'rows'] as const)('a reply over the bound in %s', (over) => {
  it('fails the document list with the oversized line, and the next list is its own', async () => {
    service.script('getDocumentList', [
      { pages: listPages[over] },
      { pages: [{ items: [{ id: 'fresh' }], final: true }] },
    ])
    const refused = onHeldClock(() => getDocumentList({ type: 'order' }))
    await expect(refused).rejects.toThrow(REPLY_TOO_LARGE_TEXT)
    await expect(refused).rejects.toHaveProperty('name', WRONG_ANSWER)
    await expect(getDocumentList({ type: 'order' })).resolves.toEqual({ items: [{ id: 'fresh' }] })
  })

  it('fails the document contents with the oversized line, never as an empty document', async () => {
    service.script('subscribeDocument', [
      { pages: contentsPages[over] },
      { pages: [{ items: [{ id: 'fresh', quantity: 1 }], final: true }] },
    ])
    const fetch = () =>
      fetchDocumentProducts({
        documentId: 'doc',
        type: 'order',
        silent: true,
        readItem: (item) => readPosition(item, ''),
      })
    const refused = onHeldClock(fetch)
    await expect(refused).rejects.toThrow(REPLY_TOO_LARGE_TEXT)
    await expect(refused).rejects.toHaveProperty('name', WRONG_ANSWER)
    const fresh = await fetch()
    expect(fresh.map((p) => p.assortmentId)).toEqual(['fresh'])
  })
})

describe('a page refused as it came, in the middle of a reply', () => {
  it('fails the list with the oversized line, and the rest of the reply never answers the next list', async () => {
    const over = 'ש'.repeat(MAX_MESSAGE_CHARS)
    service.script('getDocumentList', [
      {
        pages: [
          { items: [{ id: 'a' }], final: false, offset: 0 },
          { items: [{ id: 'b', counterparty: over }], final: false, offset: 1 },
          { items: [{ id: 'c' }], final: false, offset: 2 },
          { items: [{ id: 'd' }], final: true },
        ],
      },
      { pages: [{ items: [{ id: 'fresh' }], final: true }] },
    ])
    await expect(onHeldClock(() => getDocumentList({ type: 'order' }))).rejects.toThrow(REPLY_TOO_LARGE_TEXT)
    await expect(getDocumentList({ type: 'order' })).resolves.toEqual({ items: [{ id: 'fresh' }] })
  })
})
