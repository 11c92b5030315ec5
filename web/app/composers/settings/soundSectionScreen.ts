// The sound section of the settings: the sounds switched on or off, their
// volume and a button to hear each one.
import { computed, reactive } from 'vue'
import { saveAccountUiSettings, saveWorkSettings } from '../../settings/persistence'
import { useSettingsStore } from '../../settings/settingsStore'
import { playChecked, playError, playSuccess, playTooMuch } from '../../sounds/soundEngine'

const checks = [
  { icon: '✅', play: playSuccess },
  { icon: '☑️', play: playChecked },
  { icon: '❌', play: playError },
  { icon: '⚠️', play: playTooMuch },
]

export function useSoundSectionScreen() {
  const settings = useSettingsStore()
  const percent = computed(() => Math.round(settings.sound.volume * 100))
  const off = computed(() => !settings.sound.enabled)

  function save() {
    void saveWorkSettings()
    saveAccountUiSettings()
  }

  function setEnabled(enabled: boolean) {
    settings.setSoundEnabled(enabled)
    save()
  }

  function setPercent(value: number) {
    settings.setSoundVolume(value / 100)
  }

  return reactive({
    enabled: computed(() => settings.sound.enabled),
    percent,
    off,
    checks,
    setEnabled,
    setPercent,
    save,
  })
}
