// The assortment section of the settings: whether the search is allowed, the
// copy's status line, ticking while shown, and the two downloads.
import { computed, onBeforeUnmount, onMounted, reactive, ref } from 'vue'
import { getFeatures } from '../../auth/capabilities'
import {
  assortmentStatus,
  assortmentStatusText,
  ensureAssortmentLoaded,
  syncAssortmentNow,
} from '../../assortment/assortmentStore'

const STATUS_TICK_MS = 60_000

export function useAssortmentSectionScreen() {
  const features = getFeatures()
  const allowed = features.assortmentSearch === true
  // The service may switch the search off without a word; the line then says
  // where it is switched on instead of showing an empty error.
  const refusal = features.assortmentSearchNote?.trim() || null
  const status = assortmentStatus()
  const now = ref(Date.now())
  const line = computed(() => assortmentStatusText(now.value))
  let ticker: ReturnType<typeof setInterval> | null = null

  function sync(full: boolean) {
    syncAssortmentNow(full).catch((e) => console.warn('[справочник] выгрузка не удалась:', e))
  }

  onMounted(() => {
    if (!allowed) return
    ensureAssortmentLoaded().catch((e) => console.warn('[справочник] копия не открылась:', e))
    ticker = setInterval(() => (now.value = Date.now()), STATUS_TICK_MS)
  })
  onBeforeUnmount(() => {
    if (ticker) clearInterval(ticker)
  })

  return reactive({ allowed, refusal, status, line, sync })
}
