// The account's control settings (the roles block of the account
// settings) and the block of roles allowed to edit quantities.
import { isRecord, own } from '../wire/fields'
import { boundedStrings } from '../wire/textBounds'
import { inCanonicalOrder, readRoles, type Role } from './roles'

export interface ControlSettings {
  shortfallReasons: string[]
  shortfallReasonRequired: boolean
  allowCheckOwn: boolean
  requireStart: boolean
  releaseOnExit: boolean
  collectorCanRelease: boolean
  checkerCanRelease: boolean
  releaseReasonRequired: boolean
  releaseReasons: string[]
  requireBoxes: boolean
  configured: boolean
}

export function defaultControlSettings(): ControlSettings {
  return {
    shortfallReasons: [],
    shortfallReasonRequired: false,
    allowCheckOwn: false,
    requireStart: false,
    releaseOnExit: false,
    collectorCanRelease: true,
    checkerCanRelease: false,
    releaseReasonRequired: false,
    releaseReasons: [],
    requireBoxes: false,
    configured: false,
  }
}

const FLAGS = [
  'shortfallReasonRequired',
  'allowCheckOwn',
  'requireStart',
  'releaseOnExit',
  'checkerCanRelease',
  'releaseReasonRequired',
  'requireBoxes',
  'configured',
] as const

/**
 * The most reasons of one list read from the service or its kept copy: twice
 * what a save may hold, so that an overlong list still reaches the check that
 * names it, and never megabytes that would take the send queue's room.
 */
const REASONS_READ = 100

const stringList = (value: unknown): string[] => boundedStrings(value, 'name', REASONS_READ)

export function normaliseControlSettings(block: unknown): ControlSettings {
  const settings = defaultControlSettings()
  if (!isRecord(block)) return settings
  for (const flag of FLAGS) settings[flag] = own(block, flag) === true
  settings.collectorCanRelease = own(block, 'collectorCanRelease') !== false
  settings.shortfallReasons = stringList(own(block, 'shortfallReasons'))
  settings.releaseReasons = stringList(own(block, 'releaseReasons'))
  return settings
}

export const REASON_MAX_COUNT = 50
export const REASON_MAX_LENGTH = 100
export const SUGGESTED_SHORTFALL_REASONS = ['нет на складе', 'брак', 'пересорт', 'не нашел', 'другое']
export const SETTINGS_LOAD_FAILED =
  'Нет ответа. Проверьте связь. Если она есть — сервер еще не обновлен, и эта настройка появится после его обновления.'
export const SCENARIOS_NOTE =
  'Статус после проверки и запись исполнителей и коробок в дополнительные поля настраиваются в сценариях'

/** Trimmed, without blanks and case-insensitive repeats; the first spelling stays. */
export function cleanReasons(reasons: readonly string[]): string[] {
  const seen = new Set<string>()
  const clean: string[] = []
  for (const reason of reasons) {
    const text = reason.trim()
    const key = text.toLowerCase()
    if (!text || seen.has(key)) continue
    seen.add(key)
    clean.push(text)
  }
  return clean
}

/** The list with the reason appended; unchanged (added false) for a blank or a repeat. */
export function addReason(reasons: readonly string[], reason: string): { reasons: string[]; added: boolean } {
  const text = reason.trim()
  const key = text.toLowerCase()
  if (!text || reasons.some((r) => r.trim().toLowerCase() === key))
    return { reasons: [...reasons], added: false }
  return { reasons: [...reasons, text], added: true }
}

export function removeReason(reasons: readonly string[], index: number): string[] {
  return reasons.filter((_, i) => i !== index)
}

export function validateControlSettings(settings: ControlSettings): string[] {
  const shortfall = cleanReasons(settings.shortfallReasons)
  const release = cleanReasons(settings.releaseReasons)
  const messages: string[] = []
  if (shortfall.length > REASON_MAX_COUNT) messages.push(`Причин не больше ${REASON_MAX_COUNT}`)
  if (shortfall.some((r) => r.length > REASON_MAX_LENGTH))
    messages.push(`Причина не длиннее ${REASON_MAX_LENGTH} знаков`)
  if (release.length > REASON_MAX_COUNT) messages.push(`Причин снятия не больше ${REASON_MAX_COUNT}`)
  if (release.some((r) => r.length > REASON_MAX_LENGTH))
    messages.push(`Причина снятия не длиннее ${REASON_MAX_LENGTH} знаков`)
  if (settings.shortfallReasonRequired && shortfall.length === 0)
    messages.push('Причина обязательна, а список причин пуст — добавьте хотя бы одну')
  return messages
}

/** What is sent when saving: reasons cleaned, configured left out (the service sets it). */
export function controlSettingsToSend(settings: ControlSettings): Omit<ControlSettings, 'configured'> {
  const sent: Partial<ControlSettings> = {
    ...settings,
    shortfallReasons: cleanReasons(settings.shortfallReasons),
    releaseReasons: cleanReasons(settings.releaseReasons),
  }
  delete sent.configured
  return sent as Omit<ControlSettings, 'configured'>
}

export interface QuantityEditSettings {
  roles: Role[]
  configured: boolean
}

export function normaliseQuantityEdit(block: unknown): QuantityEditSettings {
  if (!isRecord(block)) return { roles: [], configured: false }
  return {
    roles: inCanonicalOrder(readRoles(own(block, 'roles'))),
    configured: own(block, 'configured') === true,
  }
}

export function toggleRole(roles: readonly Role[], role: Role): Role[] {
  return inCanonicalOrder(roles.includes(role) ? roles.filter((r) => r !== role) : [...roles, role])
}
