// Position edits at the service, applied to the open document once accepted,
// and the account setting that names the roles allowed to edit.
import { normaliseQuantityEdit, type QuantityEditSettings } from '../documents/controlSettings'
import { useDocumentStore } from '../documents/documentStore'
import { command } from '../realtime'
import { applyQuantityResult, type QuantityResult } from './quantity'

export async function setPositionQuantity(
  documentId: string,
  type: string,
  positionId: string,
  quantity: number,
  options: { reason?: string; confirmOver?: boolean } = {},
): Promise<QuantityResult> {
  const store = useDocumentStore()
  const current = () =>
    store.currentDocument?.id === documentId
      ? store.currentDocument.products.find((p) => p.assortmentId === positionId)
      : undefined
  await command('documentPositionQuantity', {
    documentId,
    type,
    positionId,
    quantity,
    reason: options.reason,
    confirmOver: options.confirmOver ? true : undefined,
  })
  const position = current() ?? { required: quantity, checked: 0 }
  const result = applyQuantityResult(position, quantity)
  store.applyPositionQuantity(positionId, result)
  return result
}

export async function deletePosition(documentId: string, type: string, positionId: string): Promise<void> {
  await command('documentPositionDelete', { documentId, type, positionId })
  useDocumentStore().removeProduct(positionId)
}

export async function loadEditQuantitySettings(): Promise<QuantityEditSettings> {
  const answer = await command('accountSettingsGet', { blocks: ['roles', 'editQuantity'] })
  return normaliseQuantityEdit(answer.editQuantity)
}

export async function saveEditQuantitySettings(setting: QuantityEditSettings): Promise<QuantityEditSettings> {
  const answer = await command('accountSettingsSet', { editQuantity: { roles: setting.roles } })
  return normaliseQuantityEdit(answer.editQuantity)
}
