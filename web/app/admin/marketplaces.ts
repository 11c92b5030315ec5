// The marketplaces our team connects on request, and the request itself as
// the contact screen reads it from its route.

export const connectableMarketplaces = [
  'Wildberries',
  'Яндекс Маркет',
  'Мегамаркет',
  'Lamoda',
  'Авито',
  'KazanExpress',
  'AliExpress',
  'СДЭК',
] as const

export function connectionRequest(name: string): { topic: 'marketplace'; name: string } {
  return { topic: 'marketplace', name }
}
