// The service's assortment as barcodeCheck sees it: goods with their
// barcodes, names and articles. A barcode is found with or without its
// leading zeros, since the page asks about a mark by its GTIN without them.

function withoutLeadingZeros(text) {
  return text.replace(/^0+/, '') || text
}

export function createAssortment() {
  let items = []

  function check(p) {
    const barcode = typeof p.barcode === 'string' ? p.barcode.trim() : ''
    if (!barcode) return { error: 'barcode is required', errorCode: 'invalid' }
    const wanted = withoutLeadingZeros(barcode)
    const item = items.find((i) => (i.barcodes ?? []).some((b) => withoutLeadingZeros(String(b)) === wanted))
    if (!item) return { found: false }
    const answer = { found: true, name: item.name ?? '' }
    if (item.article) answer.article = item.article
    return answer
  }

  return {
    /** Answer pages for the request, or null when the assortment does not answer it. */
    answer: (c, p = {}) => (c === 'barcodeCheck' ? [check(p)] : null),
    change(given) {
      if (Array.isArray(given.items)) items = structuredClone(given.items)
    },
    state: () => ({ items: structuredClone(items) }),
    reset() {
      items = []
    },
  }
}
