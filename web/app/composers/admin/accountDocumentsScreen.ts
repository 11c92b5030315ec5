// The state of the screen of rules per inventory document type: the rules
// being edited, the reference lists they choose from, and the tab shown.
import { computed, reactive, ref } from 'vue'
import { loadAppSettings } from '../../admin/appSettings'
import { useCheckRulesForm } from './checkRulesForm'
import {
  orphanFieldIds,
  typePools,
  withLinkChoice,
  withPopupShare,
  withoutIds,
} from '../../admin/docTypePools'
import { MS_DOC_TYPES, type MsDocType } from '../../documents/msDocTypes'
import { popupAttributeTypes, refItemsOfTypes } from '../../admin/reference'
import { useReferenceLists } from './referenceLists'

const KINDS = ['states', 'attributes'] as const

export function useAccountDocumentsScreen() {
  const { reference, referenceRefresh, fetchReference, refresh } = useReferenceLists(KINDS, MS_DOC_TYPES)
  const tab = ref<MsDocType>('demand')

  const form = useCheckRulesForm(async () => {
    const answer = await loadAppSettings()
    if (answer.msConnected) await fetchReference()
    return answer
  })
  const model = form.edited
  const pools = computed(() => typePools(reference.value, tab.value))
  const popupItems = computed(() => refItemsOfTypes(pools.value.attributes, popupAttributeTypes))
  const fieldsOf = (type: string) => refItemsOfTypes(pools.value.attributes, [type])
  const orphanFields = computed(() => (model.value ? orphanFieldIds(model.value, reference.value) : []))

  function setPopupShare(chosen: string[]) {
    if (!model.value) return
    model.value.popupAttributeIds = withPopupShare(
      model.value.popupAttributeIds,
      pools.value.popupPool,
      chosen,
    )
  }

  function setLinkChoice(chosen: string) {
    if (!model.value) return
    model.value.linkAttributeIds = withLinkChoice(model.value.linkAttributeIds, pools.value.linkPool, chosen)
  }

  function dropOrphanFields() {
    if (model.value) model.value = withoutIds(model.value, orphanFields.value)
  }

  return reactive({
    model,
    dirty: form.dirty,
    loading: form.loading,
    saving: form.saving,
    saved: form.saved,
    msConnected: form.msConnected,
    reference,
    referenceRefresh,
    tab,
    pools,
    popupItems,
    orphanFields,
    fieldsOf,
    load: () => form.load(),
    save: () => form.save(),
    refresh,
    setPopupShare,
    setLinkChoice,
    dropOrphanFields,
  })
}
