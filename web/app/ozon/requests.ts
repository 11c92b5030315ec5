// The Ozon requests of the service, each a catalogue entry of the realtime client.
// Ozon's refusals are answers of their own (a label not ready yet, a posting
// shipped already, the shop's words), read by the rules of answers.ts and
// shops.ts like any other answer.
import { command, refusalReply, type Reply } from '../realtime'

export function askPostings(warehouseId?: string): Promise<Reply> {
  return command('ozonPostings', warehouseId ? { warehouseId } : {}).catch(refusalReply)
}

export function askLabel(posting: {
  postingNumber: string
  clientId?: string
  source?: string
}): Promise<Reply> {
  return command('ozonLabel', posting).catch(refusalReply)
}

export function askShip(documentId: string): Promise<Reply> {
  return command('ozonShip', { documentId }).catch(refusalReply)
}

export function askProductLabel(documentId: string, sku: string): Promise<Reply> {
  return command('ozonProductLabel', { documentId, sku }).catch(refusalReply)
}

export function listShops(): Promise<Reply> {
  return command('ozonCredentialsList', {}).catch(refusalReply)
}

export function saveShop(shop: { clientId: string; apiKey: string; title?: string }): Promise<Reply> {
  return command('ozonCredentialsSave', shop).catch(refusalReply)
}

export function checkShop(keys: { clientId: string; apiKey?: string }): Promise<Reply> {
  return command('ozonCredentialsCheck', keys).catch(refusalReply)
}

export function deleteShop(clientId: string): Promise<Reply> {
  return command('ozonCredentialsDelete', { clientId }).catch(refusalReply)
}
