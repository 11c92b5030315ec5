// Looking through, choosing and naming the product groups a workplace works with.
import { productGroupTable, type ProductGroup } from '../settings/productGroups'

export { productGroupTable, normalizeProductGroups, type ProductGroup } from '../settings/productGroups'

function normalized(text: string): string {
  return text.toLowerCase().replaceAll('ё', 'е').trim()
}

export function productGroupLabel(code: string): string {
  return productGroupTable.find((group) => group.code === code)?.label ?? ''
}

/** Rows whose label, search words or code hold the query, in the table's order. */
export function searchProductGroups(query: string): ProductGroup[] {
  const q = normalized(query)
  if (q === '') return [...productGroupTable]
  return productGroupTable.filter(
    (group) =>
      normalized(group.label).includes(q) ||
      normalized(group.hint ?? '').includes(q) ||
      group.code.toLowerCase().includes(q),
  )
}

export function toggleProductGroup(groups: readonly string[], code: string): string[] {
  return groups.includes(code) ? groups.filter((g) => g !== code) : [...groups, code]
}

export function productGroupsSummary(groups: readonly string[]): string {
  const labels = groups.map(productGroupLabel).filter((label) => label !== '')
  if (labels.length === 0) return 'Не выбрана'
  if (labels.length === 1) return labels[0]!
  return `${labels[0]} и еще ${labels.length - 1}`
}
