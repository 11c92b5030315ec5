// The sign-in requests and what their answers hand on: an activation by the
// account's PIN or by phone, the name of the worker a fresh activation
// belongs to, a worker's badge or PIN, and the word to the service that a
// saved account's PIN was entered.
import { TEXT_LIMITS, boundedText, cutText } from '../wire/textBounds'
import type { WorkerSession } from '../auth/authStore'
import { collaborators } from '../auth/collaborators'
import { command, sendMessage, type Reply } from '../realtime'
import type { Activation } from './activation'

function stringOf(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

// The worker's name is asked for later, over the activated connection.
function activationOf(answer: Reply): Activation {
  return { deviceJwt: stringOf(answer.token), refreshToken: stringOf(answer.refreshToken), userName: '' }
}

/** `pin` as shown in the field, "0000-0000". */
export async function activateByPin(pin: string): Promise<Activation> {
  return activationOf(await command('deviceAuth', { pin }))
}

/** The length of the code the SMS brings, when the service names it. */
export async function requestPhoneCode(phone: string): Promise<number | null> {
  const answer = await command('phoneCodeRequest', { phone })
  return typeof answer.codeLength === 'number' && answer.codeLength > 0 ? answer.codeLength : null
}

/** A confirmed number is activated, or a new one waits for an account of its own. */
export type PhoneVerified = { activation: Activation } | { registrationToken: string }

export async function verifyPhoneCode(phone: string, code: string): Promise<PhoneVerified> {
  const answer = await command('phoneCodeVerify', { phone, code })
  if (answer.needsMoysklad === true) return { registrationToken: stringOf(answer.registrationToken) }
  return { activation: activationOf(answer) }
}

export type NewAccount = { kind: 'moysklad'; msToken: string } | { kind: 'standalone'; name: string }

/** Creates the account of a confirmed new number and stores the account mode it answers. */
export async function connectPhoneAccount(
  registrationToken: string,
  account: NewAccount,
): Promise<Activation> {
  const answer =
    account.kind === 'moysklad'
      ? await command('phoneMoyskladConnect', { registrationToken, msToken: account.msToken })
      : await command('phoneStandaloneConnect', {
          registrationToken,
          ...(account.name ? { name: account.name } : {}),
        })
  collaborators.storeAccountMode(answer.moysklad)
  return activationOf(answer)
}

/** The name of the worker the activated account belongs to, '' when the answer gives none; the account mode it answers is stored. */
export async function askWorkerName(): Promise<string> {
  const answer = await command('deviceWhoAmI')
  const full = boundedText(stringOf(answer.fullName), 'name')
  const parts = `${boundedText(stringOf(answer.firstName), 'name')} ${boundedText(stringOf(answer.lastName), 'name')}`
  const name = cutText((full || parts).trim(), TEXT_LIMITS.name)
  collaborators.storeAccountMode(answer.moysklad)
  return name
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value)
}

export async function signInWorker(method: 'qr' | 'pin', code: string): Promise<WorkerSession> {
  const answer = await command('workerAuth', { method, code })
  return {
    workerId: cutText(textOf(answer.workerId), TEXT_LIMITS.short),
    workerName: cutText(textOf(answer.workerName), TEXT_LIMITS.name),
    token: textOf(answer.token),
  }
}

/** Tells the service whether a saved account's PIN was right; nothing is sent without a connection. */
export function reportPinSignIn(success: boolean): void {
  sendMessage('userPinAuth', { success })
}
