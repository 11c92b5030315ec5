// A settings file the shell could not read is set aside and the settings
// start from their defaults; the worker hears of it once, on the first load.
import { ref } from 'vue'
import type { KeyValueStore } from '../shell/store'

/** The name the unreadable settings file was kept under, until the worker closes the notice. */
export const settingsSetAside = ref<string | null>(null)

export async function noticeSettingsSetAside(file: KeyValueStore): Promise<void> {
  const name = await file.setAside().catch(() => null)
  if (name) settingsSetAside.value = name
}

export function settingsResetText(name: string): string {
  return `⚠️ Файл настроек не удалось прочитать — настройки сброшены к исходным. Проверьте их в разделе «Настройки». Старый файл сохранен как ${name}`
}
