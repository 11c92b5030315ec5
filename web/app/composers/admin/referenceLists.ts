// The inventory system's reference lists a settings screen offers in its
// pickers: loaded from the cache, fetched afresh on "refresh", and a failure
// shown beside the pickers without keeping the rules from being edited.
import { ref } from 'vue'
import { screenAction } from '../shared/screenAction'
import { appSettingsErrorText } from '../../admin/appSettings'
import type { MsReference, ReferenceKind } from '../../admin/reference'
import { loadReference, refreshReference } from '../../admin/referenceCache'
import type { MsDocType } from '../../documents/msDocTypes'

export function useReferenceLists(kinds: readonly ReferenceKind[], docTypes?: readonly MsDocType[]) {
  const reference = ref<MsReference>({})
  // The worker's refresh; the quiet load on opening tells its failure on the same line.
  const referenceRefresh = screenAction(appSettingsErrorText)

  async function fetchReference() {
    referenceRefresh.error = ''
    try {
      reference.value = await loadReference(kinds, docTypes)
    } catch (e) {
      referenceRefresh.error = appSettingsErrorText(e)
    }
  }

  async function refresh() {
    await referenceRefresh.run(async () => {
      reference.value = await refreshReference(kinds, docTypes)
    })
  }

  return { reference, referenceRefresh, fetchReference, refresh }
}
