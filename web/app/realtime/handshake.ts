// What happens when the service refuses the connection's handshake.
import { dropServiceSocket, connectSocket, renewAnonymousSession } from './connection'
import { hooks } from './hooks'
import { textErrorCommand } from './requests'
import { useSocketStore } from './socketStore'

const AUTH_CODE = '546489'
let recovering: Promise<void> | null = null

function isAuthRefusal(message: string): boolean {
  return message.includes(AUTH_CODE) || message.toLowerCase().includes('auth')
}

export function handleConnectError(error: Error): void {
  const message = error?.message ?? ''
  console.log('[socket] connect_error:', message)
  const store = useSocketStore()
  store.setConnected(false)
  store.setReconnecting(true)
  if (!isAuthRefusal(message)) return
  // One recovery at a time: a second refusal while a refresh is on its way
  // must not start a second refresh or a second reset.
  if (recovering) return
  recovering = recoverCredential().finally(() => {
    recovering = null
  })
}

/** The running recovery, if any; lets callers and tests wait for it to end. */
export function credentialRecovery(): Promise<void> | null {
  return recovering
}

async function recoverCredential(): Promise<void> {
  const deviceToken = await hooks.currentDeviceToken()
  const refreshToken = await hooks.findRefreshToken(deviceToken)
  if (!refreshToken) {
    console.log('[socket] анонимный JWT отклонён — обновляем')
    await renewAnonymousSession()
    return
  }
  console.log('[socket] auth error у зарегистрированного устройства — пробуем refresh')
  try {
    const answer = await textErrorCommand('refreshDeviceJwt')
    const token = typeof answer.token === 'string' ? answer.token : ''
    if (!token) throw new Error('no token')
    const refreshed = typeof answer.refreshToken === 'string' ? answer.refreshToken : undefined
    await hooks.storeRefreshedTokens(deviceToken, { token, refreshToken: refreshed })
    dropServiceSocket()
    connectSocket()
  } catch {
    console.log('[socket] refresh не прошёл — сбрасываем устройство')
    try {
      await hooks.deleteDeviceCredentials()
    } catch {
      // The reset goes on: the stale tokens are refused by the service anyway.
    }
    hooks.resetAuth()
    await renewAnonymousSession()
  }
}
