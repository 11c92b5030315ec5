// Position edits at the service: a new quantity (one above the ordered
// quantity only once confirmed) or a removed position, written into the
// document's contents so that the next contents answer shows them.

export function createPositionEdits({ fixtures, permissions }) {
  let edits = []

  function find(p) {
    const documents = fixtures().documents
    const items = Object.hasOwn(documents, p.documentId) ? documents[p.documentId] : null
    const index = items ? items.findIndex((i) => i.id === p.positionId) : -1
    return { items, index }
  }

  function refused() {
    if (!permissions().includes('editQuantity'))
      return { errorCode: 'forbidden', error: 'editing is not allowed for this role' }
    return null
  }

  function quantity(p) {
    const refusal = refused()
    if (refusal) return refusal
    const { items, index } = find(p)
    if (index < 0) return { errorCode: 'not-found', error: 'position not found' }
    const q = p.quantity
    if (typeof q !== 'number' || !Number.isFinite(q) || q <= 0 || q > 1e6)
      return { errorCode: 'invalid', error: 'Количество должно быть от 0 до 1000000' }
    const item = items[index]
    const ordered = item.orderedQuantity ?? item.quantity
    if (q > ordered && p.confirmOver !== true) return { errorCode: 'confirm-required', error: 'confirm' }
    items[index] = { ...item, quantity: q }
    edits.push({ documentId: p.documentId, positionId: p.positionId, quantity: q, reason: p.reason ?? null })
    return { ok: true, quantity: q }
  }

  function remove(p) {
    const refusal = refused()
    if (refusal) return refusal
    const { items, index } = find(p)
    if (index < 0) return { errorCode: 'not-found', error: 'position not found' }
    items.splice(index, 1)
    edits.push({ documentId: p.documentId, positionId: p.positionId, deleted: true })
    return { ok: true }
  }

  return {
    answer(c, p = {}) {
      if (c === 'documentPositionQuantity') return [quantity(p)]
      if (c === 'documentPositionDelete') return [remove(p)]
      return null
    },
    change() {},
    state: () => ({ edits: edits.map((e) => ({ ...e })) }),
    reset() {
      edits = []
    },
  }
}
