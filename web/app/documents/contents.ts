// Loading the positions of a document from the service.
import { serverBaseUrl } from '../auth/anonToken'
import { fetchDocumentProducts } from './documentContents'
import { readPosition, type DocumentPosition } from './records'

export function loadDocumentContents(
  documentId: string,
  type: string,
  options: { silent?: boolean } = {},
): Promise<DocumentPosition[]> {
  const origin = serverBaseUrl()
  return fetchDocumentProducts({
    documentId,
    type,
    silent: options.silent,
    readItem: (item) => readPosition(item, origin),
  })
}
