// The state of the Ozon section of the device settings: the automatic load
// of postings and the check of the connection to Ozon, for accounts with the
// inventory system.
import { computed, reactive, ref } from 'vue'
import { isStandalone } from '../../documents/accountMode'
import { isTimeout } from '../../realtime'
import { saveWorkSettings } from '../../settings/persistence'
import { useSettingsStore } from '../../settings/settingsStore'
import { screenAction } from '../shared/screenAction'
import { messageOf } from '../../words/messageOf'
import { LOAD_INTERVAL_MS } from '../../ozon/ozonStore'
import { ozonProbeView, type ProbeView } from '../../ozon/postings'
import { askPostings } from '../../ozon/requests'

export function useOzonSectionScreen() {
  const settings = useSettingsStore()
  const withInventory = computed(() => !isStandalone())
  const autoLoad = computed(() => settings.work.ozonAutoLoad)

  const probing = screenAction((e) =>
    isTimeout(e)
      ? 'сервер не ответил за 30 секунд — проверьте, что он умеет команду ozonPostings'
      : messageOf(e),
  )
  const probe = ref<ProbeView | null>(null)

  function setAutoLoad(on: boolean) {
    settings.work.ozonAutoLoad = on
    saveWorkSettings().catch((e: unknown) => console.warn('[Ozon] настройки не сохранились:', e))
  }

  async function checkConnection() {
    if (probing.busy) return
    probe.value = null
    await probing.run(async () => {
      probe.value = ozonProbeView(await askPostings())
    })
  }

  return reactive({
    withInventory,
    autoLoad,
    minutes: LOAD_INTERVAL_MS / 60_000,
    probing,
    probe,
    setAutoLoad,
    checkConnection,
  })
}
