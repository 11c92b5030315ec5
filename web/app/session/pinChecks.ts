// PIN creation: two entries that must match and a PIN no other saved account uses.
import { findAccountByPin } from '../accounts/savedAccounts'

export const PIN_TAKEN = 'Этот PIN уже занят другим сотрудником на этом устройстве. Придумайте другой.'
export const PIN_MISMATCH = 'PIN-коды не совпадают. Введите новый PIN-код.'

export type PinStep = { step: 'enter' | 'confirm'; first: string }

export type PinOutcome =
  | { kind: 'next'; state: PinStep }
  | { kind: 'error'; text: string; state: PinStep }
  | { kind: 'done'; pin: string }

export function pinEntered(state: PinStep, pin: string): PinOutcome {
  const restart: PinStep = { step: 'enter', first: '' }
  if (state.step === 'enter') {
    if (findAccountByPin(pin)) return { kind: 'error', text: PIN_TAKEN, state: restart }
    return { kind: 'next', state: { step: 'confirm', first: pin } }
  }
  if (pin !== state.first) return { kind: 'error', text: PIN_MISMATCH, state: restart }
  if (findAccountByPin(pin)) return { kind: 'error', text: PIN_TAKEN, state: restart }
  return { kind: 'done', pin }
}
