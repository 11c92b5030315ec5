// The state of the account's marking options in the marking settings: the
// values the service gave, the INN check, and saving them under the
// certificate they were given for or the one chosen on this computer.
import { computed, reactive, ref } from 'vue'
import { innFieldError, loadCzSettings, saveCzSettings, type CzOptionsValues } from './czSettings'
import { messageOf } from '../words/messageOf'

export function useCzOptionsScreen(thumbprint: () => string | null) {
  const values = ref<CzOptionsValues | null>(null)
  const loadError = ref<string | null>(null)
  const saving = ref(false)
  const saveText = ref<string | null>(null)

  const innError = computed(() => (values.value ? innFieldError(values.value.inn) : null))
  const certificate = computed(() => values.value?.thumbprint || thumbprint() || '')
  const canSave = computed(
    () => Boolean(values.value) && !innError.value && certificate.value !== '' && !saving.value,
  )

  async function load() {
    try {
      values.value = await loadCzSettings(thumbprint())
    } catch (e) {
      loadError.value = messageOf(e)
    }
  }

  async function save() {
    if (!values.value || !canSave.value) return
    saving.value = true
    saveText.value = null
    try {
      const { warning } = await saveCzSettings({ ...values.value, thumbprint: certificate.value })
      saveText.value = warning ? `Сохранено, но: ${warning}` : 'Настройки сохранены'
    } catch (e) {
      saveText.value = `Не сохранилось: ${messageOf(e)}`
    } finally {
      saving.value = false
    }
  }

  return reactive({ values, loadError, saving, saveText, innError, certificate, canSave, load, save })
}
