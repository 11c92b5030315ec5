// Where the maker's support and documents are found.

export const contactConfig = {
  siteUrl: 'https://varnoket.ru',
  siteLabel: 'varnoket.ru',
  email: 'support@varnoket.ru',
  offerUrl: 'https://varnoket.ru/offer',
  privacyUrl: 'https://varnoket.ru/privacy',
  managerTgUrl: 'https://t.me/varnoket_support',
  managerTgLabel: '@varnoket_support',
  managerMaxUrl: 'https://max.ru/varnoket_support',
  managerMaxLabel: 'Max',
  managerMaxHandle: 'varnoket_support',
  managerVkUrl: 'https://vk.com/varnoket',
  managerVkLabel: 'vk.com/varnoket',
  managerWaPhone: '79000000000',
  managerWaLabel: '+7 900 000-00-00',
  managerPhone: '+79000000000',
  managerPhoneLabel: '+7 900 000-00-00',
} as const

export function whatsappChatUrl(phone: string): string {
  return `https://wa.me/${phone.replace(/\D/g, '')}`
}
