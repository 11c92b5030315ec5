// Who may edit a document's positions, and when.
export const EDIT_PERMISSION = 'editQuantity'
export const OFFLINE_HINT = 'Правка состава только при связи'

/** 6 to 14 digits, "-", 4 digits, "-", 1 or 2 digits, not inside a longer run of digits. */
const POSTING_NUMBER = /(?<!\d)\d{6,14}-\d{4}-\d{1,2}(?!\d)/

export function isOzonPosting(
  document: { source?: string; number: string },
  heldByOzonStore: boolean,
): boolean {
  return document.source === 'ozon' || heldByOzonStore || POSTING_NUMBER.test(document.number)
}

export interface EditAccess {
  visible: boolean
  enabled: boolean
  hint: string
}

export function positionEditAccess(options: {
  permissions: readonly string[]
  ozon: boolean
  offline: boolean
}): EditAccess {
  if (!options.permissions.includes(EDIT_PERMISSION) || options.ozon)
    return { visible: false, enabled: false, hint: '' }
  if (options.offline) return { visible: true, enabled: false, hint: OFFLINE_HINT }
  return { visible: true, enabled: true, hint: '' }
}
