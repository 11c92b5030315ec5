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
} from '../../admin/accountOptions'
import { appSettingsErrorText } from '../../admin/appSettings'
import { useCheckRulesForm } from './checkRulesForm'
import { screenAction } from '../shared/screenAction'
import { FLAT_KINDS } from '../../admin/reference'
import { useReferenceLists } from './referenceLists'
import { sectionsByConnection } from '../../admin/rulesSections'

export function useAccountGeneralScreen() {
  const form = useCheckRulesForm()
  const { msConnected } = form

  const { reference, referenceRefresh, fetchReference, refresh } = useReferenceLists(FLAT_KINDS)

  const options = ref<AccountOptions | null>(null)
  const optionsFailed = ref(false)
  const option = screenAction(appSettingsErrorText)
  // Redraws the switches after a change, so a refused one is shown back in place.
  const optionsShown = ref(0)
  const clearedAt = ref<string | null>(null)
  const cache = screenAction((e) => {
    console.warn('[настройки аккаунта] кэш не сброшен:', e)
    return 'Сбросить кэш не удалось, попробуйте еще раз'
  })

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
    const current = options.value
    if (!current || option.busy) return
    await option.run(async () => {
      options.value = await switchAccountOption(current, key)
    })
    optionsShown.value++
  }

  async function clearCache() {
    await cache.run(async () => {
      clearedAt.value = await clearBarcodeCache()
      return 'Кэш сброшен'
    })
  }

  return reactive({
    option,
    cache,
    model: form.edited,
    dirty: form.dirty,
    loading: form.loading,
    saving: form.saving,
    saved: form.saved,
    msConnected,
    reference,
    referenceRefresh,
    options,
    optionsFailed,
    optionsShown,
    clearedAt,
    sections,
    showRefresh,
    load,
    save: () => form.save(),
    refresh,
    switchOption,
    clearCache,
  })
}
