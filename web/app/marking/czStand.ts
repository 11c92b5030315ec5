// The marking-system stand the account works against: the real one or the
// operator's test stand. The switch hides behind ten quick taps on the
// section's title, since a wrong stand silently stops real withdrawals.
import { boundedText } from '../wire/textBounds'
import { command, isTimeout, refusalReply } from '../realtime'
import { appendSignLog } from './signLog'
import { messageOf } from '../words/messageOf'

export type Stand = 'prod' | 'sandbox'

export const stands: readonly { id: Stand; name: string; description: string }[] = [
  {
    id: 'prod',
    name: 'Промышленный контур',
    description: 'Настоящая маркировка: документы уходят в ГИС МТ, коды выводятся из оборота на самом деле.',
  },
  {
    id: 'sandbox',
    name: 'Демо-стенд (песочница ЦРПТ)',
    description:
      'Проверочный контур ЦРПТ: коды из оборота не выводятся по-настоящему, документы в настоящую маркировку не попадают. Для работы со складом не годится.',
  },
]

export function currentStand(tokenStand: string | null | undefined): Stand {
  return tokenStand === 'sandbox' ? 'sandbox' : 'prod'
}

export function standName(stand: Stand): string {
  return stands.find((s) => s.id === stand)!.name
}

export const STAND_REVEAL_TAPS = 10
export const STAND_TAP_GAP_MS = 3000

export interface TapCounter {
  count: number
  lastAt: number
}

/** Counts one tap on the title; the tenth in a row without a pause of over 3 s reveals the row. */
export function standSwitchReveal(
  counter: TapCounter,
  now: number,
): { counter: TapCounter; revealed: boolean } {
  const count = counter.count > 0 && now - counter.lastAt <= STAND_TAP_GAP_MS ? counter.count + 1 : 1
  return { counter: { count, lastAt: now }, revealed: count >= STAND_REVEAL_TAPS }
}

export interface StandSwitchResult {
  text: string
  error: boolean
}

const NOT_SWITCHED = '❌ Контур не переключен'

/** Switches the account's stand; an ok answer leaves a sign-log entry with the stand's name. */
export async function switchStand(stand: Stand, thumbprint: string | null): Promise<StandSwitchResult> {
  let reply: Record<string, unknown>
  try {
    // A refusal is read below: its error says why the stand stayed.
    reply = await command('czSetStand', { stand }).catch(refusalReply)
  } catch (e) {
    const error = isTimeout(e)
      ? 'сервер не ответил — проверьте, что он умеет команду czSetStand'
      : messageOf(e)
    return { text: `${NOT_SWITCHED}: ${error}`, error: true }
  }
  if (reply.ok === true) {
    const named: Stand = reply.stand === 'prod' || reply.stand === 'sandbox' ? reply.stand : stand
    appendSignLog('stand', thumbprint ?? '', standName(named))
    return {
      text: `✅ ${standName(named)}. Токен этого контура нужно получить заново — кнопка ниже.`,
      error: false,
    }
  }
  const error =
    typeof reply.error === 'string' && reply.error !== '' ? boundedText(reply.error, 'message') : null
  return { text: error ? `${NOT_SWITCHED}: ${error}` : NOT_SWITCHED, error: true }
}
