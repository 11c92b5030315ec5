// Whether this computer can sign for the marking system right now, as one line.

export interface ReadinessInput {
  online: boolean
  cryptoAvailable: boolean
  thumbprint: string | null
  consentGranted: boolean
}

export type Readiness = { ready: true } | { ready: false; message: string }

export function czReadiness(input: ReadinessInput): Readiness {
  if (!input.online) return { ready: false, message: 'Нет связи с сервером — в Честный Знак ходит он' }
  if (!input.cryptoAvailable) return { ready: false, message: 'КриптоПро не найден — подписывать нечем' }
  if (!input.thumbprint) return { ready: false, message: 'Сертификат не выбран' }
  if (!input.consentGranted) return { ready: false, message: 'Нет разрешения на подпись — выдайте его выше' }
  return { ready: true }
}
