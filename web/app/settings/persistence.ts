// The settings file (key "work" of ".settings.dat") and the interface
// settings copy kept with each saved account.
import { isRecord } from '../wire/fields'
import { findAccountByJwt, updateAccountSettings, type AccountUiSettings } from '../accounts/savedAccounts'
import { useAuthStore } from '../auth/authStore'
import { heldStore } from '../shell/heldStore'
import {
  cryptoReaders,
  isRotation,
  normalizePageSize,
  pickFields,
  printReaders,
  readBool,
  readCaptureMode,
  readNumber,
  readPhotoSize,
  readScannerMode,
  readSectionsMode,
  type CryptoSettings,
  type PrintSettings,
  type WorkSettings,
} from './model'
import { normalizeProductGroups } from './productGroups'
import { noticeSettingsSetAside } from './resetNotice'
import { useSettingsStore, type SettingsPatch } from './settingsStore'

const FILE = '.settings.dat'
const KEY = 'work'

const held = heldStore(FILE)
const settingsFile = () => held.open()

/** Forgets the held handle; for tests. */
export function forgetSettingsFile(): void {
  held.forget()
}

/** The stored record: every field, on every save. */
export function storedRecord(): Record<string, unknown> {
  const { work, print, crypto } = useSettingsStore()
  return {
    autoComplete: work.autoComplete,
    confirmOnComplete: work.confirmOnComplete,
    scannerMode: work.scannerMode,
    cameraCaptureMode: work.cameraCaptureMode,
    saveDraft: work.saveDraft,
    searchOpenDelay: work.searchOpenDelay,
    listAutoLoad: work.listAutoLoad,
    photoSize: work.photoSize,
    sectionsView: work.sectionsMode,
    print: JSON.parse(JSON.stringify(print)) as PrintSettings,
    crypto: { ...crypto, productGroups: [...crypto.productGroups] },
  }
}

/** Writes the stored record; the store plugin puts it on disk by its own rules. */
export async function saveWorkSettings(): Promise<void> {
  await (await settingsFile()).set(KEY, storedRecord())
}

const storedWorkReaders: { [K in keyof WorkSettings]?: (v: unknown) => WorkSettings[K] | undefined } = {
  autoComplete: readBool,
  confirmOnComplete: readBool,
  scannerMode: readScannerMode,
  cameraCaptureMode: readCaptureMode,
  saveDraft: readBool,
  searchOpenDelay: readNumber,
  photoSize: readPhotoSize,
}

/** Merges a stored record into the store; each damaged field keeps the value in force. */
export function mergeStoredRecord(stored: Record<string, unknown>): void {
  const settings = useSettingsStore()
  const work = { ...settings.work, ...pickFields<WorkSettings>(stored, storedWorkReaders) }
  if ('listAutoLoad' in stored) work.listAutoLoad = normalizePageSize(stored.listAutoLoad)
  const sectionsMode = readSectionsMode(stored.sectionsView)
  if (sectionsMode) work.sectionsMode = sectionsMode
  settings.work = work

  if (isRecord(stored.print)) {
    const print = { ...settings.print, ...pickFields<PrintSettings>(stored.print, printReaders) }
    if (isRotation(stored.print.rotation)) print.rotation = stored.print.rotation
    const purpose = stored.print.purpose
    if (purpose === 'label' || purpose === 'a4' || purpose === 'auto') print.purpose = purpose
    settings.print = print
  }

  if (isRecord(stored.crypto)) {
    settings.crypto = {
      ...settings.crypto,
      ...pickFields<CryptoSettings>(stored.crypto, cryptoReaders),
      productGroups: normalizeProductGroups(stored.crypto.productGroups, stored.crypto.productGroup),
    }
  }
}

/** Reads key "work" into the store; nothing stored or any failure leaves the values in force. */
export async function loadWorkSettings(): Promise<void> {
  try {
    const file = await settingsFile()
    await noticeSettingsSetAside(file)
    const stored = await file.get<unknown>(KEY)
    if (isRecord(stored)) mergeStoredRecord(stored)
  } catch {
    // An unreadable file leaves the defaults; it is not shown.
  }
}

/** Copies sound, theme, scale and first tab into the signed-in worker's saved account. */
export function saveAccountUiSettings(): void {
  const token = useAuthStore().deviceJwt
  if (!token) return
  const account = findAccountByJwt(token)
  if (!account) return
  const { sound, themeMode, uiScale, work } = useSettingsStore()
  updateAccountSettings(account.id, {
    sound: { enabled: sound.enabled, volume: sound.volume },
    themeMode,
    uiScale,
    defaultTab: work.defaultTab,
  })
}

/** Applies the copy kept with the saved account of this token, when it has one. */
export function applyAccountUiSettings(deviceJwt: string): void {
  const copy: AccountUiSettings | undefined = findAccountByJwt(deviceJwt)?.settings
  if (!copy) return
  const patch: Record<string, unknown> = {
    sound: copy.sound,
    uiScale: copy.uiScale,
    themeMode: copy.themeMode,
  }
  if (copy.defaultTab) patch.work = { defaultTab: copy.defaultTab }
  useSettingsStore().applySettings(patch as SettingsPatch)
}
