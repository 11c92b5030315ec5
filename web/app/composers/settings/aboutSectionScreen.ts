// The about section of the settings: the support line a worker copies for
// the support team, and the maker's links.
import { computed, onBeforeUnmount, onMounted, reactive, ref } from 'vue'
import { getOrCreateDeviceId } from '../../auth/deviceId'
import { useSettingsStore } from '../../settings/settingsStore'
import { arch, platform } from '../../shell/os'
import { openUrl } from '../../shell/opener'
import { formatSupportCode, supportCodeShown } from '../../support/deviceCode'
import { platformLabel } from '../../support/platformLabel'
import { supportLine } from './supportLine'

const COPIED_MS = 2000

export function useAboutSectionScreen() {
  const settings = useSettingsStore()
  const label = ref('')
  const deviceId = ref('')
  const copied = ref(false)
  let copiedTimer: ReturnType<typeof setTimeout> | null = null

  const line = computed(() =>
    supportLine(formatSupportCode(supportCodeShown(settings.support.code, deviceId.value)), label.value),
  )

  onMounted(async () => {
    label.value = platformLabel({ platform, arch })
    deviceId.value = await getOrCreateDeviceId().catch(() => '')
  })
  onBeforeUnmount(() => {
    if (copiedTimer) clearTimeout(copiedTimer)
  })

  async function copy() {
    try {
      await navigator.clipboard.writeText(line.value)
    } catch {
      return
    }
    copied.value = true
    if (copiedTimer) clearTimeout(copiedTimer)
    copiedTimer = setTimeout(() => (copied.value = false), COPIED_MS)
  }

  function open(url: string) {
    openUrl(url).catch((e) => console.warn('[настройки] ссылка не открылась:', e))
  }

  return reactive({ line, copied, copy, open })
}
