// The state of the place-of-activity rows of the marking settings: the
// chosen product groups, the FIAS code being typed with its check, and what
// the service said when it was saved.
import { computed, reactive, ref } from 'vue'
import { useSettingsStore } from '../../settings/settingsStore'
import { placeOfActivityCheck, saveFiasInput, type CheckLine } from '../../marking/fias'
import { messageOf } from '../../words/messageOf'

export function usePlaceOfActivityScreen() {
  const settings = useSettingsStore()
  const input = ref(settings.crypto.fiasId ?? '')
  const report = ref<CheckLine | null>(null)
  const groups = computed(() => settings.crypto.productGroups)
  const check = computed(() => placeOfActivityCheck(settings.crypto.productGroups, input.value))

  async function save() {
    report.value = null
    try {
      const saved = await saveFiasInput(input.value)
      input.value = saved.value
      report.value = saved.report ?? null
    } catch (e) {
      report.value = { ok: false, message: messageOf(e) }
    }
  }

  return reactive({ groups, input, report, check, save })
}
