// Silent renewal of the device token before it expires.
import { command } from '../realtime'
import { jwtExpiresAt } from './jwt'
import { currentDeviceToken, findRefreshToken, storeRefreshedTokens } from './tokens'

const DAY_MS = 86_400_000
const RENEW_WITHIN_DAYS = 28

export type LoginRenewalPlan =
  | { action: 'unknown' }
  | { action: 'ok'; daysLeft: number }
  | { action: 'renew'; daysLeft: number }
  | { action: 'reauth'; daysLeft: number }

export function loginRenewalPlan(
  expiresAt: number | null,
  canRenew: boolean,
  now = Date.now(),
): LoginRenewalPlan {
  if (expiresAt === null) return { action: 'unknown' }
  const daysLeft = Math.floor((expiresAt - now) / DAY_MS)
  if (daysLeft > RENEW_WITHIN_DAYS) return { action: 'ok', daysLeft }
  if (canRenew) return { action: 'renew', daysLeft }
  if (daysLeft > 0) return { action: 'ok', daysLeft }
  return { action: 'reauth', daysLeft }
}

function planText(plan: LoginRenewalPlan): string {
  switch (plan.action) {
    case 'unknown':
      return 'срок входа прочитать не удалось — оставляем как есть'
    case 'ok':
      return `вход действует еще ${plan.daysLeft} дн.`
    case 'renew':
      return plan.daysLeft > 0
        ? `вход кончается через ${plan.daysLeft} дн. — продлеваем молча`
        : 'срок входа вышел — продлеваем молча'
    case 'reauth':
      return 'срок входа вышел, продлить нечем — нужен вход заново'
  }
}

/**
 * Renews the device token when 28 days or fewer are left. The connection
 * object is kept: the new token serves the next one.
 */
export async function renewLoginIfNeeded(): Promise<LoginRenewalPlan> {
  const token = await currentDeviceToken()
  const canRenew = (await findRefreshToken(token)) !== null
  const plan = loginRenewalPlan(jwtExpiresAt(token), canRenew)
  console.log(`[вход] ${planText(plan)}`)
  if (plan.action !== 'renew') return plan
  try {
    const answer = await command('refreshDeviceJwt')
    if (typeof answer.token !== 'string' || answer.token === '') throw new Error('no token')
    const refreshToken = typeof answer.refreshToken === 'string' ? answer.refreshToken : undefined
    await storeRefreshedTokens(token, { token: answer.token, refreshToken })
    console.log('[вход] продлён')
  } catch (e) {
    console.warn('[вход] продлить не удалось, пробуем позже:', e)
  }
  return plan
}
