// The state of the account's marking options in the marking settings: the
// values the service gave, the INN check, and saving them under the
// certificate they were given for or the one chosen on this computer.
import { computed, reactive, ref } from 'vue'
import { innFieldError, loadCzSettings, saveCzSettings, type CzOptionsValues } from '../../marking/czSettings'
import { screenAction } from '../shared/screenAction'
import { messageOf } from '../../words/messageOf'

export function useCzOptionsScreen(thumbprint: () => string | null) {
  const values = ref<CzOptionsValues | null>(null)
  const loadError = ref<string | null>(null)
  const saving = screenAction((e) => `Не сохранилось: ${messageOf(e)}`)

  const innError = computed(() => (values.value ? innFieldError(values.value.inn) : null))
  const certificate = computed(() => values.value?.thumbprint || thumbprint() || '')
  const canSave = computed(
    () => Boolean(values.value) && !innError.value && certificate.value !== '' && !saving.busy,
  )

  async function load() {
    try {
      values.value = await loadCzSettings(thumbprint())
    } catch (e) {
      loadError.value = messageOf(e)
    }
  }

  async function save() {
    const edited = values.value
    if (!edited || !canSave.value) return
    await saving.run(async () => {
      const { warning } = await saveCzSettings({ ...edited, thumbprint: certificate.value })
      return warning ? `Сохранено, но: ${warning}` : 'Настройки сохранены'
    })
  }

  return reactive({
    saving,
    values,
    loadError,
    innError,
    certificate,
    canSave,
    load,
    save,
  })
}
