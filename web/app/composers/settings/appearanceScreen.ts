// The look of the program, shown by the theme and the size sections of the
// settings: a choice is kept with the settings and with the account's own.
import { computed, reactive } from 'vue'
import type { ThemeMode } from '../../settings/model'
import { saveAccountUiSettings, saveWorkSettings } from '../../settings/persistence'
import { useSettingsStore } from '../../settings/settingsStore'

export function useAppearanceScreen() {
  const settings = useSettingsStore()

  function chooseTheme(mode: ThemeMode) {
    settings.setThemeMode(mode)
    void saveWorkSettings()
    saveAccountUiSettings()
  }

  function chooseScale(scale: number) {
    settings.setUiScale(scale)
    void saveWorkSettings()
    saveAccountUiSettings()
  }

  return reactive({
    themeMode: computed(() => settings.themeMode),
    uiScale: computed(() => settings.uiScale),
    chooseTheme,
    chooseScale,
  })
}
