// The state of a position's edit dialog: its steps from the menu to a new
// quantity, the question about a quantity over the ordered one, or the
// removal, and the requests that change the position at the service. The
// quantity field it focuses is handed in.
import { computed, nextTick, reactive, ref, type Ref } from 'vue'
import { useDocumentStore } from '../documents/documentStore'
import type { DocumentPosition } from '../documents/records'
import { RefusalError } from '../realtime'
import {
  formatQuantity,
  orderedQuantityOf,
  parseQuantityInput,
  positionEditRefusalText,
  trimEditReason,
  type QuantityResult,
} from './quantity'
import { deletePosition, setPositionQuantity } from './requests'

export type EditStep = 'menu' | 'quantity' | 'over' | 'delete'

/** What the dialog tells the part that opened it once the service took an edit. */
export interface PositionEditOutcomes {
  changed(assortmentId: string, result: QuantityResult): void
  deleted(assortmentId: string): void
}

export function usePositionEditDialogScreen(
  props: { readonly product: DocumentPosition },
  quantityField: Readonly<Ref<HTMLInputElement | null>>,
  outcomes: PositionEditOutcomes,
) {
  const documents = useDocumentStore()
  const mode = ref<EditStep>('menu')
  const ordered = computed(() => formatQuantity(orderedQuantityOf(props.product)))
  const quantityText = ref('')
  const reason = ref('')
  const error = ref<string | null>(null)
  const busy = ref(false)
  const accepted = ref<number | null>(null)

  async function openQuantity() {
    quantityText.value = ordered.value
    error.value = null
    mode.value = 'quantity'
    await nextTick()
    quantityField.value?.focus()
  }

  function openDelete() {
    error.value = null
    mode.value = 'delete'
  }

  async function save(confirmOver = false) {
    if (busy.value) return
    error.value = null
    const parsed =
      confirmOver && accepted.value !== null
        ? { ok: true as const, value: accepted.value }
        : parseQuantityInput(quantityText.value)
    if (!parsed.ok) {
      error.value = parsed.error
      return
    }
    const document = documents.currentDocument
    if (!document) return
    accepted.value = parsed.value
    busy.value = true
    try {
      const result = await setPositionQuantity(
        document.id,
        document.type,
        props.product.assortmentId,
        parsed.value,
        {
          reason: trimEditReason(reason.value),
          confirmOver: confirmOver || undefined,
        },
      )
      outcomes.changed(props.product.assortmentId, result)
    } catch (e) {
      if (!confirmOver && e instanceof RefusalError && e.info.code === 'confirm-required') mode.value = 'over'
      else error.value = positionEditRefusalText(e)
    } finally {
      busy.value = false
    }
  }

  async function remove() {
    if (busy.value) return
    const document = documents.currentDocument
    if (!document) return
    error.value = null
    busy.value = true
    try {
      await deletePosition(document.id, document.type, props.product.assortmentId)
      outcomes.deleted(props.product.assortmentId)
    } catch (e) {
      error.value = positionEditRefusalText(e)
    } finally {
      busy.value = false
    }
  }

  return reactive({
    mode,
    ordered,
    quantityText,
    reason,
    error,
    busy,
    accepted,
    openQuantity,
    openDelete,
    save,
    remove,
  })
}
