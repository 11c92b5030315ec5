// The state of the product-group screen: the search, the groups found and
// the chosen ones, each click stored at once. The search field is handed in,
// so the screen can give it the focus.
import { computed, nextTick, reactive, ref, type Ref } from 'vue'
import { saveWorkSettings } from '../../settings/persistence'
import { useSettingsStore } from '../../settings/settingsStore'
import { searchProductGroups, toggleProductGroup } from '../../marking/productGroups'

const FOCUS_MIN_WIDTH = 700

export function useProductGroupsScreen(field: Ref<HTMLInputElement | null>) {
  const settings = useSettingsStore()
  const query = ref('')
  const rows = computed(() => searchProductGroups(query.value))
  const groups = computed(() => settings.crypto.productGroups)
  const chosen = computed(() => new Set(settings.crypto.productGroups))

  function toggle(code: string) {
    settings.crypto.productGroups = toggleProductGroup(settings.crypto.productGroups, code)
    saveWorkSettings().catch((e) => console.warn('[группы] выбор не сохранен:', e))
  }

  async function clearQuery() {
    query.value = ''
    await nextTick()
    field.value?.focus()
  }

  /** On opening the screen. */
  function open() {
    if (globalThis.innerWidth >= FOCUS_MIN_WIDTH) field.value?.focus()
  }

  return reactive({ query, rows, groups, chosen, toggle, clearQuery, open })
}
