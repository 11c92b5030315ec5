// The Ozon requests of the service, each a catalogue entry of the realtime client.
import { plainCommand, type Reply } from '../realtime'

export function askPostings(warehouseId?: string): Promise<Reply> {
  return plainCommand('ozonPostings', warehouseId ? { warehouseId } : {})
}

export function askLabel(posting: {
  postingNumber: string
  clientId?: string
  source?: string
}): Promise<Reply> {
  return plainCommand('ozonLabel', posting)
}

export function askShip(documentId: string): Promise<Reply> {
  return plainCommand('ozonShip', { documentId })
}

export function askProductLabel(documentId: string, sku: string): Promise<Reply> {
  return plainCommand('ozonProductLabel', { documentId, sku })
}

export function listShops(): Promise<Reply> {
  return plainCommand('ozonCredentialsList', {})
}

export function saveShop(shop: { clientId: string; apiKey: string; title?: string }): Promise<Reply> {
  return plainCommand('ozonCredentialsSave', shop)
}

export function checkShop(keys: { clientId: string; apiKey?: string }): Promise<Reply> {
  return plainCommand('ozonCredentialsCheck', keys)
}

export function deleteShop(clientId: string): Promise<Reply> {
  return plainCommand('ozonCredentialsDelete', { clientId })
}
