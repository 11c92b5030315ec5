// Edit access for a document of this page: the worker's permissions, the
// Ozon postings the page holds and the connection.
import { useDocumentStore } from '../documents/documentStore'
import type { StockDocument } from '../documents/records'
import { useRolesStore } from '../documents/rolesStore'
import { isOzonPosting, positionEditAccess, type EditAccess } from './access'

export function documentEditAccess(document: StockDocument, offline: boolean): EditAccess {
  const held = useDocumentStore().ozonDocuments.some((d) => d.id === document.id)
  return positionEditAccess({
    permissions: useRolesStore().state.permissions,
    ozon: isOzonPosting(document, held),
    offline,
  })
}
