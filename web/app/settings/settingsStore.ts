// Store "settings": every device setting the screens read.
import { isRecord } from '../wire/fields'
import { defineStore } from 'pinia'
import { ref } from 'vue'
import {
  cryptoReaders,
  defaultSettings,
  isRotation,
  normalizePageSize,
  normalizePurpose,
  pickFields,
  printReaders,
  readBool,
  readNumber,
  readText,
  readThemeMode,
  workReaders,
  type CryptoSettings,
  type PrintSettings,
  type SoundSettings,
  type ThemeMode,
  type WorkSettings,
} from './model'
import { applyThemeMode, applyUiScale } from './theme'

/** A partial record as `applySettings` takes it; every section and field optional. */
export interface SettingsPatch {
  sound?: Partial<SoundSettings>
  work?: Partial<WorkSettings>
  print?: Partial<PrintSettings> & { orientation?: string; engine?: unknown }
  crypto?: Partial<CryptoSettings>
  support?: { code?: string }
  uiScale?: number
  themeMode?: ThemeMode
}

function readProductGroups(v: unknown): string[] | undefined {
  return Array.isArray(v) && v.every((code) => typeof code === 'string') ? [...v] : undefined
}

export const useSettingsStore = defineStore('settings', () => {
  const initial = defaultSettings()
  const sound = ref(initial.sound)
  const work = ref(initial.work)
  const print = ref(initial.print)
  const crypto = ref(initial.crypto)
  const support = ref(initial.support)
  const uiScale = ref(initial.uiScale)
  const themeMode = ref(initial.themeMode)

  function setSoundEnabled(enabled: boolean) {
    sound.value.enabled = enabled
  }

  function setSoundVolume(volume: number) {
    if (!Number.isFinite(volume)) return
    sound.value.volume = Math.min(1, Math.max(0, volume))
  }

  function setUiScale(scale: number) {
    uiScale.value = scale
    applyUiScale(scale)
  }

  function setThemeMode(mode: ThemeMode) {
    themeMode.value = mode
    applyThemeMode(mode)
  }

  function mergePrint(given: Record<string, unknown>) {
    const current = print.value
    const rotation = isRotation(given.rotation)
      ? given.rotation
      : given.orientation === 'landscape'
        ? 90
        : given.orientation === 'portrait'
          ? 0
          : current.rotation
    const purpose = 'purpose' in given ? normalizePurpose(given.purpose) : current.purpose
    print.value = { ...current, ...pickFields<PrintSettings>(given, printReaders), rotation, purpose }
  }

  function mergeWork(given: Record<string, unknown>) {
    const next = { ...work.value, ...pickFields<WorkSettings>(given, workReaders) }
    if ('listAutoLoad' in given) next.listAutoLoad = normalizePageSize(given.listAutoLoad)
    work.value = next
  }

  /** Merges a partial record section by section; fields of the wrong type are left out. */
  function applySettings(patch: SettingsPatch) {
    const given = patch as Record<string, unknown>
    if (isRecord(given.print)) mergePrint(given.print)
    if (isRecord(given.crypto)) {
      const productGroups = readProductGroups(given.crypto.productGroups)
      crypto.value = {
        ...crypto.value,
        ...pickFields<CryptoSettings>(given.crypto, cryptoReaders),
        ...(productGroups ? { productGroups } : {}),
      }
    }
    if (isRecord(given.support)) {
      const code = readText(given.support.code)
      if (code !== undefined) support.value = { code }
    }
    if (isRecord(given.sound)) {
      const enabled = readBool(given.sound.enabled)
      const volume = readNumber(given.sound.volume)
      if (enabled !== undefined) sound.value.enabled = enabled
      if (volume !== undefined) sound.value.volume = volume
    }
    if (isRecord(given.work)) mergeWork(given.work)
    const scale = readNumber(given.uiScale)
    if (scale !== undefined && scale > 0) setUiScale(scale)
    const mode = readThemeMode(given.themeMode)
    if (mode !== undefined) setThemeMode(mode)
  }

  return {
    sound,
    work,
    print,
    crypto,
    support,
    uiScale,
    themeMode,
    setSoundEnabled,
    setSoundVolume,
    setUiScale,
    setThemeMode,
    applySettings,
  }
})
