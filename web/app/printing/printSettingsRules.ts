// The print section's rules: label sizes and offsets as the worker types
// them, label profiles kept per printer, and the advice about the size the
// printer itself holds.
import { normalizePurpose, type PrintProfile, type PrintSettings } from '../settings/model'
import { purposeNote } from './printPoints'
import type { LabelFormat, PageSizeInfo } from './records'

export const SIZE_MIN_MM = 10
export const SIZE_MAX_MM = 400
export const OFFSET_LIMIT_MM = 10
export const DEFAULT_WIDTH_MM = 58
export const DEFAULT_HEIGHT_MM = 40
/** Sizes closer than this count as equal. */
const SIZE_TOLERANCE_MM = 1

export const labelPresets: readonly { label: string; widthMm: number; heightMm: number }[] = [
  { label: '58 × 40', widthMm: 58, heightMm: 40 },
  { label: '58 × 60', widthMm: 58, heightMm: 60 },
  { label: '75 × 120', widthMm: 75, heightMm: 120 },
  { label: 'A4', widthMm: 210, heightMm: 297 },
]

export const rotationLabels: Readonly<Record<number, string>> = {
  0: 'Без поворота',
  90: 'На 90° вправо',
  180: 'Вверх ногами',
  270: 'На 90° влево',
}

export function nextRotation(rotation: number): number {
  return (rotation + 90) % 360
}

/** A size field: not a number or 0 falls back; anything else is held to 10..400 mm. */
export function clampSize(value: unknown, fallback: number): number {
  const n = typeof value === 'string' ? (value.trim() === '' ? NaN : Number(value)) : Number(value)
  if (!Number.isFinite(n) || n === 0) return fallback
  return Math.min(SIZE_MAX_MM, Math.max(SIZE_MIN_MM, n))
}

/** An offset field: not a finite number is 0; else to the nearest tenth, within ±10 mm. */
export function normalizeOffset(value: unknown): number {
  const n = typeof value === 'string' ? (value.trim() === '' ? NaN : Number(value)) : Number(value)
  if (!Number.isFinite(n)) return 0
  const tenth = Math.round(n * 10) / 10
  return Math.min(OFFSET_LIMIT_MM, Math.max(-OFFSET_LIMIT_MM, tenth))
}

export function labelSizeText(widthMm: number, heightMm: number): string {
  return `${Math.round(widthMm)} × ${Math.round(heightMm)} мм`
}

export function currentSizeText(print: Pick<PrintSettings, 'widthMm' | 'heightMm' | 'rotation'>): string {
  const size = labelSizeText(print.widthMm, print.heightMm)
  return print.rotation !== 0 ? `${size}, поворот ${print.rotation}°` : size
}

export function profileSummary(profile: PrintProfile | undefined): string {
  if (!profile) return ''
  let text = `${profile.widthMm} × ${profile.heightMm} мм`
  if (profile.rotation !== 0) text += `, поворот ${profile.rotation}°`
  const note = purposeNote(profile.purpose)
  return note ? `${text}, ${note}` : text
}

export function labelFormatOf(print: PrintSettings): LabelFormat {
  const { widthMm, heightMm, rotation, fitMode, offsetXMm, offsetYMm } = print
  return { widthMm, heightMm, rotation, fitMode, offsetXMm, offsetYMm }
}

/** The label settings a printer's profile holds, purpose normalised. */
export function profileOf(source: PrintProfile): PrintProfile {
  const { widthMm, heightMm, rotation, fitMode, offsetXMm, offsetYMm, purpose } = source
  return { widthMm, heightMm, rotation, fitMode, offsetXMm, offsetYMm, purpose: normalizePurpose(purpose) }
}

/** The profiles with the named printer's entry set from the print settings; unchanged without a name. */
export function storeProfile(
  profiles: Readonly<Record<string, PrintProfile>>,
  printerName: string | null,
  print: PrintSettings,
): Record<string, PrintProfile> {
  if (printerName === null) return { ...profiles }
  return { ...profiles, [printerName]: profileOf(print) }
}

/** Keeps the old printer's label settings and takes the new printer's, when it has any. */
export function switchPrinterProfile(
  print: PrintSettings,
  profiles: Readonly<Record<string, PrintProfile>>,
  oldPrinter: string | null,
  newPrinter: string | null,
): { print: PrintSettings; profiles: Record<string, PrintProfile> } {
  const kept = storeProfile(profiles, oldPrinter, print)
  const saved = newPrinter !== null && Object.hasOwn(kept, newPrinter) ? kept[newPrinter] : undefined
  const next = saved ? { ...print, ...profileOf(saved) } : { ...print }
  return { print: { ...next, printerName: newPrinter, profiles: kept }, profiles: kept }
}

export interface PageSizeAdvice {
  tone: 'warning' | 'ok' | 'info'
  text: string
  showApply: boolean
}

export function pageSizeAdvice(
  info: PageSizeInfo,
  format: Pick<LabelFormat, 'widthMm' | 'heightMm'>,
  alreadyWritten: boolean,
): PageSizeAdvice {
  const reported = info.widthMm !== null && info.heightMm !== null
  const m = reported ? labelSizeText(info.widthMm!, info.heightMm!) : info.current
  const x = labelSizeText(format.widthMm, format.heightMm)
  const media = info.media
  if (media && media.current.toLowerCase() !== media.gapChoice.toLowerCase()) {
    return {
      tone: 'warning',
      text: `В принтере задано ${m}, но лента считается сплошной — принтер не ищет промежуток между этикетками, и каждая следующая уезжает на пару миллиметров. Нажмите кнопку ниже: приложение включит отсчет по промежутку`,
      showApply: true,
    }
  }
  const same =
    reported &&
    Math.abs(info.widthMm! - format.widthMm) < SIZE_TOLERANCE_MM &&
    Math.abs(info.heightMm! - format.heightMm) < SIZE_TOLERANCE_MM
  if (!reported) return { tone: 'ok', text: `Размер в принтере: ${m}`, showApply: false }
  if (same) return { tone: 'ok', text: `В принтере задано ${m} — совпадает`, showApply: false }
  if (alreadyWritten) {
    return {
      tone: 'info',
      text: `Драйвер оставил свой размер — ${m}, хотя приложение задало ${x}. Этикеточные принтеры часто принимают только готовые формы. На печать из приложения это не влияет: размер уходит вместе с заданием, этикетка выйдет ${x}. Задавать размер руками стоит, только если принтер протягивает лишнюю наклейку или вы печатаете из других программ`,
      showApply: false,
    }
  }
  return {
    tone: 'info',
    text: `В принтере задано ${m}, а этикетка ${x}. На печать из приложения это не влияет — размер мы задаем в каждом задании. Кнопка ниже впишет его и в сам принтер: пригодится, если принтер протягивает лишнюю наклейку или вы печатаете из других программ`,
    showApply: true,
  }
}
