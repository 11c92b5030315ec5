// The list order the worker chose last (local storage key vn_doc_sort).
import { SORT_OPTIONS, type SortKey } from '../../lists/listView'

const KEY = 'vn_doc_sort'

export function readSortKey(): SortKey {
  try {
    const stored = globalThis.localStorage.getItem(KEY)
    return SORT_OPTIONS.find((o) => o.key === stored)?.key ?? 'date-desc'
  } catch {
    return 'date-desc'
  }
}

export function writeSortKey(key: SortKey): void {
  try {
    globalThis.localStorage.setItem(KEY, key)
  } catch {
    // The order only lasts this session then.
  }
}
