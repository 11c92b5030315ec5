// The inventory system's reference lists a settings screen offers in its
// pickers: loaded from the cache, fetched afresh on "refresh", and a failure
// shown beside the pickers without keeping the rules from being edited.
import { ref } from 'vue'
import { appSettingsErrorText } from './appSettings'
import type { MsReference, ReferenceKind } from './reference'
import { loadReference, refreshReference } from './referenceCache'
import type { MsDocType } from '../documents/msDocTypes'

export function useReferenceLists(kinds: readonly ReferenceKind[], docTypes?: readonly MsDocType[]) {
  const reference = ref<MsReference>({})
  const referenceError = ref('')
  const refreshing = ref(false)

  async function fetchReference(how: typeof loadReference = loadReference) {
    referenceError.value = ''
    try {
      reference.value = await how(kinds, docTypes)
    } catch (e) {
      referenceError.value = appSettingsErrorText(e)
    }
  }

  async function refresh() {
    refreshing.value = true
    await fetchReference(refreshReference)
    refreshing.value = false
  }

  return { reference, referenceError, refreshing, fetchReference, refresh }
}
