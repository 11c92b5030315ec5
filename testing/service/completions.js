// Completions as deliveries: the pages of one finish are one delivery, known
// by the document and the finish time its timeline carries. A
// delivery the service has already carried out (its answer lost on the way,
// or the page gone before it wrote the answer down) comes again from the send
// queue; the service then answers as it did the first time and does nothing
// twice: no second stage move, no second scenario run.

function defaults() {
  return {
    // key -> the pages of the final answer
    done: new Map(),
    // documentId -> deliveries carried out / repeats answered as before
    completed: {},
    repeated: {},
    // documentId -> the finish times carried out, in order
    finishes: {},
    // documentId -> every completion page received, answered or not
    receipts: {},
    // final pages still to be carried out without their answer reaching the page
    loseReplies: 0,
  }
}

function deliveryKey(p) {
  const at = p.timeline?.completedAt
  if (typeof p.documentId !== 'string' || typeof at !== 'number') return null
  return JSON.stringify([p.documentId, at])
}

export function createCompletions() {
  let state = defaults()

  const hasDone = (p) => Object.hasOwn(state.finishes, p.documentId)

  return {
    /** Counts a page as it arrives, before anything decides whether it is answered. */
    receive(c, p = {}) {
      if (c !== 'completeDocument' || typeof p.documentId !== 'string') return
      state.receipts[p.documentId] = (state.receipts[p.documentId] ?? 0) + 1
    },
    /**
     * The answer to a page of a delivery already carried out, or null. Earlier
     * pages carry no finish time, so the final page decides; until then the
     * pages of such a document are taken as they come.
     */
    repeat(c, p = {}) {
      if (c !== 'completeDocument') return null
      if (p.final !== true) return hasDone(p) ? [{ accepted: true }] : null
      const key = deliveryKey(p)
      const pages = key && state.done.get(key)
      if (!pages) return null
      state.repeated[p.documentId] = (state.repeated[p.documentId] ?? 0) + 1
      return pages
    },
    /** Notes a final page the service carried out; false when its answer is to be lost. */
    record(c, p = {}, pages) {
      if (c !== 'completeDocument' || p.final !== true) return true
      if (pages.at(-1)?.accepted !== true) return true
      state.completed[p.documentId] = (state.completed[p.documentId] ?? 0) + 1
      const key = deliveryKey(p)
      if (key) state.done.set(key, pages)
      ;(state.finishes[p.documentId] ??= []).push(p.timeline?.completedAt ?? null)
      if (state.loseReplies === 0) return true
      state.loseReplies -= 1
      return false
    },
    /** loseReplies: how many next final pages are carried out with their answer lost. */
    change(given) {
      if (Number.isInteger(given.loseReplies)) state.loseReplies = given.loseReplies
    },
    state: () => ({
      completed: { ...state.completed },
      repeated: { ...state.repeated },
      finishes: structuredClone(state.finishes),
      receipts: { ...state.receipts },
      loseReplies: state.loseReplies,
    }),
    reset() {
      state = defaults()
    },
  }
}
