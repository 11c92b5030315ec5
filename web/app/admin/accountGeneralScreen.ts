// The state of the general account settings screen: the check rules being
// edited with the reference lists they choose from, and the account's
// switches and cache, which the service applies at once.
import { computed, reactive, ref } from 'vue'
import {
  clearBarcodeCache,
  loadAccountOptions,
  loadBarcodeCacheInfo,
  switchAccountOption,
  type AccountOptions,
  type SwitchableOption,
} from './accountOptions'
import { appSettingsErrorText } from './appSettings'
import { useCheckRulesForm } from './checkRulesForm'
import { FLAT_KINDS } from './reference'
import { useReferenceLists } from './referenceLists'
import { sectionsByConnection } from './rulesSections'

export function useAccountGeneralScreen() {
  const form = useCheckRulesForm()
  const { msConnected } = form

  const { reference, referenceError, refreshing, fetchReference, refresh } = useReferenceLists(FLAT_KINDS)

  const options = ref<AccountOptions | null>(null)
  const optionsFailed = ref(false)
  const optionBusy = ref(false)
  const optionError = ref('')
  // Redraws the switches after a change, so a refused one is shown back in place.
  const optionsShown = ref(0)
  const clearedAt = ref<string | null>(null)
  const cacheBusy = ref(false)
  const cacheMessage = ref('')

  const sections = computed(() => sectionsByConnection(msConnected.value))
  const showRefresh = computed(() => sections.value.workers || sections.value.exclusions)

  async function load() {
    if (!(await form.load())) return
    void loadOptions()
    if (msConnected.value) void fetchReference()
  }

  async function loadOptions() {
    try {
      options.value = await loadAccountOptions()
      clearedAt.value = await loadBarcodeCacheInfo()
    } catch (e) {
      optionsFailed.value = true
      console.warn('[настройки аккаунта] галочки не получены:', e)
    }
  }

  async function switchOption(key: SwitchableOption) {
    if (!options.value || optionBusy.value) return
    optionBusy.value = true
    optionError.value = ''
    try {
      options.value = await switchAccountOption(options.value, key)
    } catch (e) {
      optionError.value = appSettingsErrorText(e)
    } finally {
      optionBusy.value = false
      optionsShown.value++
    }
  }

  async function clearCache() {
    cacheBusy.value = true
    cacheMessage.value = ''
    try {
      clearedAt.value = await clearBarcodeCache()
      cacheMessage.value = 'Кэш сброшен'
    } catch (e) {
      cacheMessage.value = 'Сбросить кэш не удалось, попробуйте еще раз'
      console.warn('[настройки аккаунта] кэш не сброшен:', e)
    } finally {
      cacheBusy.value = false
    }
  }

  return reactive({
    model: form.edited,
    dirty: form.dirty,
    loading: form.loading,
    loadError: form.loadError,
    saving: form.saving,
    saved: form.saved,
    saveError: form.saveError,
    msConnected,
    reference,
    referenceError,
    refreshing,
    options,
    optionsFailed,
    optionBusy,
    optionError,
    optionsShown,
    clearedAt,
    cacheBusy,
    cacheMessage,
    sections,
    showRefresh,
    load,
    save: () => form.save(),
    refresh,
    switchOption,
    clearCache,
  })
}
