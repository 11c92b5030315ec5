// The account's service-side switches, saved one at a time, and the
// service's cache of answers about barcodes of the account's goods.
import { own } from '../wire/fields'
import { boundedString } from '../wire/textBounds'
import { command } from '../realtime'
import { plainObject } from './flatSettings'

export const OPTION_KEYS = ['assortmentSearch', 'photos', 'assortmentNightly', 'configured'] as const
export type OptionKey = (typeof OPTION_KEYS)[number]
export type SwitchableOption = Exclude<OptionKey, 'configured'>

const NOTE_KEYS = ['assortmentSearch', 'photos'] as const
type NoteKey = (typeof NOTE_KEYS)[number]

export type AccountOptions = Record<OptionKey, boolean> & { notes: Partial<Record<NoteKey, string>> }

export function readAccountOptions(answer: unknown, previous?: AccountOptions): AccountOptions {
  const fields = plainObject(answer)
  const flags = Object.fromEntries(OPTION_KEYS.map((key) => [key, own(fields, key) === true])) as Record<
    OptionKey,
    boolean
  >
  const given = own(fields, 'notes')
  let notes: AccountOptions['notes'] = { ...previous?.notes }
  if (given !== null && typeof given === 'object' && !Array.isArray(given)) {
    const raw = plainObject(given)
    notes = {}
    for (const key of NOTE_KEYS) {
      const note = own(raw, key)
      if (typeof note === 'string') notes[key] = boundedString(note, 'message')
    }
  }
  return { ...flags, notes }
}

export async function loadAccountOptions(): Promise<AccountOptions> {
  return readAccountOptions(await command('accountOptionsGet'))
}

/** Sends the negation of the option's current value; the answer is the options as now stored. */
export async function switchAccountOption(
  options: AccountOptions,
  key: SwitchableOption,
): Promise<AccountOptions> {
  return readAccountOptions(await command('accountOptionsSave', { [key]: !options[key] }), options)
}

function clearedAtOf(answer: unknown): string | null {
  const value = own(plainObject(answer), 'clearedAt')
  return typeof value === 'string' ? boundedString(value, 'short') : null
}

export async function loadBarcodeCacheInfo(): Promise<string | null> {
  return clearedAtOf(await command('getBarcodeCacheInfo'))
}

export async function clearBarcodeCache(): Promise<string | null> {
  return clearedAtOf(await command('clearBarcodeCache'))
}

const two = (n: number) => String(n).padStart(2, '0')

/** "Сброшен 05.04.2025 09:07" in local time; empty without a date that parses. */
export function clearedAtText(clearedAt: string | null): string {
  if (!clearedAt) return ''
  const at = new Date(clearedAt)
  if (Number.isNaN(at.getTime())) return ''
  const date = `${two(at.getDate())}.${two(at.getMonth() + 1)}.${at.getFullYear()}`
  return `Сброшен ${date} ${two(at.getHours())}:${two(at.getMinutes())}`
}
