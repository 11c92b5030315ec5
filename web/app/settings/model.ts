// The settings record: sections, fields, defaults, and how values that come
// from outside (the settings file, a saved account's copy) are read field by
// field, so a damaged value never reaches the screens or the printing code.
import { isRecord } from '../wire/fields'

export type PhotoSize = 'off' | 'small' | 'medium' | 'large'
export type ScannerMode = 'wedge' | 'camera' | 'manual'
export type ThemeMode = 'light' | 'dark' | 'system'
export type PrintPurpose = 'label' | 'a4' | 'auto'

export interface SoundSettings {
  enabled: boolean
  volume: number
}

export interface WorkSettings {
  defaultTab: 'list' | 'scan'
  photoSize: PhotoSize
  autoComplete: boolean
  confirmOnComplete: boolean
  scannerMode: ScannerMode
  cameraCaptureMode: 'auto' | 'manual'
  saveDraft: boolean
  /** Seconds. */
  searchOpenDelay: number
  /** Documents per page. */
  listAutoLoad: number
  ozonAutoLoad: boolean
  sectionsMode: 'one' | 'all'
}

export interface RegisteredPrinter {
  printerId: string
  name: string
  comment: string
}

export interface PrintProfile {
  widthMm: number
  heightMm: number
  /** Degrees: 0, 90, 180 or 270. */
  rotation: number
  fitMode: string
  offsetXMm: number
  offsetYMm: number
  purpose: PrintPurpose
}

export interface PrintSettings extends PrintProfile {
  printerName: string | null
  ozonAutoPrint: boolean
  registered: RegisteredPrinter | null
  labelsPrinted: boolean
  profiles: Record<string, PrintProfile>
}

export interface CryptoSettings {
  thumbprint: string | null
  inn: string | null
  dir: string | null
  consentAt: string | null
  consentSubject: string | null
  consentScope: string | null
  productGroups: string[]
  fiasId: string | null
}

export interface SupportSettings {
  code: string
}

export interface Settings {
  sound: SoundSettings
  work: WorkSettings
  print: PrintSettings
  crypto: CryptoSettings
  support: SupportSettings
  uiScale: number
  themeMode: ThemeMode
}

export const PAGE_SIZES = [50, 100, 200, 500, 1000] as const
const DEFAULT_PAGE_SIZE = 200
export const ROTATIONS = [0, 90, 180, 270] as const

/** A touch device: a mobile user agent, or several touch points on a narrow window. */
export function isTouchDevice(
  userAgent = globalThis.navigator?.userAgent ?? '',
  touchPoints = globalThis.navigator?.maxTouchPoints ?? 0,
  windowWidth = globalThis.innerWidth ?? 0,
): boolean {
  if (/Mobi|Android|iPad|Tablet|iPhone/i.test(userAgent)) return true
  return touchPoints > 1 && windowWidth < 1200
}

export function defaultSettings(): Settings {
  return {
    sound: { enabled: true, volume: 0.8 },
    work: {
      defaultTab: 'list',
      photoSize: 'medium',
      autoComplete: false,
      confirmOnComplete: true,
      scannerMode: isTouchDevice() ? 'camera' : 'manual',
      cameraCaptureMode: 'auto',
      saveDraft: true,
      searchOpenDelay: 3,
      listAutoLoad: DEFAULT_PAGE_SIZE,
      ozonAutoLoad: true,
      sectionsMode: 'one',
    },
    print: {
      printerName: null,
      widthMm: 58,
      heightMm: 40,
      rotation: 0,
      fitMode: 'fit',
      offsetXMm: 0,
      offsetYMm: 0,
      purpose: 'auto',
      ozonAutoPrint: false,
      registered: null,
      labelsPrinted: false,
      profiles: {},
    },
    crypto: {
      thumbprint: null,
      inn: null,
      dir: null,
      consentAt: null,
      consentSubject: null,
      consentScope: null,
      productGroups: [],
      fiasId: null,
    },
    support: { code: '' },
    uiScale: 1,
    themeMode: 'system',
  }
}

/** Pixel sizes of a position's photo and row; any other value reads as medium. */
export function photoSizePixels(size: unknown): { photo: number; row: number } {
  switch (size) {
    case 'off':
      return { photo: 0, row: 120 }
    case 'small':
      return { photo: 48, row: 120 }
    case 'large':
      return { photo: 128, row: 160 }
    default:
      return { photo: 64, row: 120 }
  }
}

export function normalizePageSize(value: unknown): number {
  return (PAGE_SIZES as readonly unknown[]).includes(value) ? (value as number) : DEFAULT_PAGE_SIZE
}

export function normalizePurpose(value: unknown): PrintPurpose {
  return value === 'label' || value === 'a4' ? value : 'auto'
}

export function isRotation(value: unknown): value is number {
  return (ROTATIONS as readonly unknown[]).includes(value)
}

// Field readers: each gives the value when it has the field's type (and, for
// the fields with a fixed set of values, one of them), else undefined.

export const readBool = (v: unknown): boolean | undefined => (typeof v === 'boolean' ? v : undefined)
export const readNumber = (v: unknown): number | undefined =>
  typeof v === 'number' && Number.isFinite(v) ? v : undefined
export const readText = (v: unknown): string | undefined => (typeof v === 'string' ? v : undefined)
export const readTextOrNull = (v: unknown): string | null | undefined =>
  v === null || typeof v === 'string' ? v : undefined

export function readOneOf<T extends string>(values: readonly T[]) {
  return (v: unknown): T | undefined => (values.includes(v as T) ? (v as T) : undefined)
}

export const readPhotoSize = readOneOf<PhotoSize>(['off', 'small', 'medium', 'large'])
export const readScannerMode = readOneOf<ScannerMode>(['wedge', 'camera', 'manual'])
export const readCaptureMode = readOneOf<'auto' | 'manual'>(['auto', 'manual'])
export const readDefaultTab = readOneOf<'list' | 'scan'>(['list', 'scan'])
export const readSectionsMode = readOneOf<'one' | 'all'>(['one', 'all'])
export const readThemeMode = readOneOf<ThemeMode>(['light', 'dark', 'system'])

export function readRegistered(v: unknown): RegisteredPrinter | null | undefined {
  if (v === null) return null
  if (!isRecord(v)) return undefined
  const { printerId, name, comment } = v
  if (typeof printerId !== 'string' || typeof name !== 'string') return undefined
  return { printerId, name, comment: typeof comment === 'string' ? comment.trim() : '' }
}

function readProfile(v: unknown): PrintProfile | undefined {
  if (!isRecord(v)) return undefined
  const widthMm = readNumber(v.widthMm)
  const heightMm = readNumber(v.heightMm)
  const offsetXMm = readNumber(v.offsetXMm) ?? 0
  const offsetYMm = readNumber(v.offsetYMm) ?? 0
  if (widthMm === undefined || heightMm === undefined) return undefined
  return {
    widthMm,
    heightMm,
    rotation: isRotation(v.rotation) ? v.rotation : 0,
    fitMode: readText(v.fitMode) ?? 'fit',
    offsetXMm,
    offsetYMm,
    purpose: normalizePurpose(v.purpose),
  }
}

export function readProfiles(v: unknown): Record<string, PrintProfile> | undefined {
  if (!isRecord(v)) return undefined
  const profiles: Record<string, PrintProfile> = {}
  for (const [printer, raw] of Object.entries(v)) {
    const profile = readProfile(raw)
    if (profile) profiles[printer] = profile
  }
  return profiles
}

type Reader<T> = (v: unknown) => T | undefined

/** Copies each field of the source that its reader accepts. */
export function pickFields<T extends object>(
  source: Record<string, unknown>,
  readers: { [K in keyof T]?: Reader<T[K]> },
): Partial<T> {
  const picked: Partial<T> = {}
  for (const key of Object.keys(readers) as (keyof T & string)[]) {
    if (!(key in source)) continue
    const value = readers[key]!(source[key])
    if (value !== undefined) picked[key] = value
  }
  return picked
}

/** The print fields a record may set directly; rotation and purpose have rules of their own. */
export const printReaders: { [K in keyof PrintSettings]?: Reader<PrintSettings[K]> } = {
  printerName: readTextOrNull,
  widthMm: readNumber,
  heightMm: readNumber,
  fitMode: readText,
  offsetXMm: readNumber,
  offsetYMm: readNumber,
  ozonAutoPrint: readBool,
  registered: readRegistered,
  labelsPrinted: readBool,
  profiles: readProfiles,
}

export const cryptoReaders: { [K in keyof CryptoSettings]?: Reader<CryptoSettings[K]> } = {
  thumbprint: readTextOrNull,
  inn: readTextOrNull,
  dir: readTextOrNull,
  consentAt: readTextOrNull,
  consentSubject: readTextOrNull,
  consentScope: readTextOrNull,
  fiasId: readTextOrNull,
}

/** Work fields a partial record may set (sectionsMode is not among them). */
export const workReaders: { [K in keyof WorkSettings]?: Reader<WorkSettings[K]> } = {
  defaultTab: readDefaultTab,
  photoSize: readPhotoSize,
  autoComplete: readBool,
  confirmOnComplete: readBool,
  scannerMode: readScannerMode,
  cameraCaptureMode: readCaptureMode,
  saveDraft: readBool,
  searchOpenDelay: readNumber,
  ozonAutoLoad: readBool,
}
