// Paged answers built from the fixture data a test has set: document lists
// by type, document contents by id, and completions accepted page by page.

// What a stand-in started by hand shows: a few documents of the program's own
// types with goods whose barcodes can be typed in, so a newcomer who signs in
// sees the lists filled. Tests replace these with their own.
export function defaultFixtures() {
  const row = (id, type, number, hour, counterparty) => ({
    id,
    type,
    number,
    date: `2026-01-10T${hour}:00:00Z`,
    counterparty,
    warehouse: 'Основной склад',
    status: 'pending',
  })
  return {
    pageSize: 2,
    documentLists: {
      order: [
        row('order-1', 'order', '00001', '09', 'ООО «Ромашка»'),
        row('order-2', 'order', '00002', '10', 'ИП Соколова'),
        row('order-3', 'order', '00003', '11', 'ООО «Ромашка»'),
      ],
      receiving: [row('receiving-1', 'receiving', '00001', '08', 'ООО «Поставщик»')],
    },
    documents: {
      'order-1': [
        { id: 'item-1', name: 'Кружка', code: 'K-1', barcodes: ['4600000000011'], quantity: 2 },
        {
          id: 'item-2',
          name: 'Ложка',
          code: 'L-2',
          barcodes: ['4600000000028'],
          quantity: 5,
          article: ' A-7 ',
        },
        {
          id: 'item-3',
          name: 'Вилка',
          code: 'V-3',
          barcodes: ['4600000000035'],
          quantity: 1,
          markable: true,
        },
      ],
      'order-2': [{ id: 'item-1', name: 'Кружка', code: 'K-1', barcodes: ['4600000000011'], quantity: 1 }],
      'order-3': [{ id: 'item-4', name: 'Тарелка', code: 'T-4', barcodes: ['4600000000042'], quantity: 3 }],
      'receiving-1': [
        { id: 'item-2', name: 'Ложка', code: 'L-2', barcodes: ['4600000000028'], quantity: 10 },
      ],
    },
  }
}

function chunks(items, size) {
  const out = []
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size))
  return out.length ? out : [[]]
}

// The type's documents as the service lists them: each row as `decorate`
// makes it, only the stages asked for (every stage when none is asked).
export function listedDocuments(fixtures, p, decorate = (item) => item) {
  const rows = (fixtures.documentLists[p?.type] ?? []).map(decorate)
  const stages = Array.isArray(p?.stage) && p.stage.length ? p.stage : null
  return stages ? rows.filter((row) => stages.includes(row.stage ?? 'new')) : rows
}

export function documentListPages(fixtures, p, decorate) {
  const all = listedDocuments(fixtures, p, decorate)
  const start = Number.isInteger(p?.offset) && p.offset > 0 ? p.offset : 0
  const size = fixtures.pageSize
  const rest = all.slice(start)
  const limit = Number.isInteger(p?.maxPages) && p.maxPages > 0 ? p.maxPages : Infinity
  const parts = chunks(rest, size).slice(0, limit)
  let offset = start
  return parts.map((items, i) => {
    const last = i === parts.length - 1
    const page = { items, offset, final: last, total: all.length }
    if (typeof fixtures.ozonConfigured === 'boolean') page.ozonConfigured = fixtures.ozonConfigured
    offset += items.length
    if (last && offset < all.length) page.nextOffset = offset
    return page
  })
}

const withoutLeadingZeros = (text) =>
  String(text ?? '')
    .trim()
    .replace(/^0+/, '') || '0'

// The inventory system's own search by number: documents of the listed
// statuses (inFilter) and those the account does not pick for collecting
// (fixtures.outsideFilter, each with its stateName).
export function foundDocuments(fixtures, p, decorate = (item) => item) {
  const wanted = withoutLeadingZeros(p?.number)
  const matches = (item) => withoutLeadingZeros(item.number) === wanted
  const listed = (fixtures.documentLists[p?.type] ?? []).filter(matches).map(decorate)
  const outside = (fixtures.outsideFilter?.[p?.type] ?? []).filter(matches)
  return {
    items: [
      ...listed.map((item) => ({ ...item, inFilter: true })),
      ...outside.map((item) => ({ ...item, inFilter: false })),
    ],
  }
}

export function contentsPages(fixtures, p) {
  const documentId = p?.documentId
  const items = fixtures.documents[documentId]
  if (!items) return [{ documentId, error: 'document not found' }]
  const parts = chunks(items, fixtures.pageSize)
  return parts.map((part, i) => ({
    documentId,
    items: part,
    total: items.length,
    final: i === parts.length - 1,
  }))
}
