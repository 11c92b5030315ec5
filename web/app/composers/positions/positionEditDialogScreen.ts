// The state of a position's edit dialog: its steps from the menu to a new
// quantity, the question about a quantity over the ordered one, or the
// removal, and the requests that change the position at the service. The
// quantity field it focuses is handed in.
import { computed, nextTick, reactive, ref, type Ref } from 'vue'
import { useDocumentStore } from '../../documents/documentStore'
import type { DocumentPosition } from '../../documents/records'
import { RefusalError } from '../../realtime'
import { screenAction } from '../shared/screenAction'
import {
  formatQuantity,
  orderedQuantityOf,
  parseQuantityInput,
  positionEditRefusalText,
  trimEditReason,
  type QuantityResult,
} from '../../positions/quantity'
import { deletePosition, setPositionQuantity } from '../../positions/requests'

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
  const edit = screenAction(positionEditRefusalText)
  const accepted = ref<number | null>(null)

  /**
   * The quantity step, its field focused with what it holds selected: the
   * worker types a new quantity over the old one, never onto its end.
   */
  async function showQuantity() {
    mode.value = 'quantity'
    await nextTick()
    quantityField.value?.focus()
    quantityField.value?.select()
  }

  async function openQuantity() {
    quantityText.value = ordered.value
    edit.error = ''
    await showQuantity()
  }

  function openDelete() {
    edit.error = ''
    mode.value = 'delete'
  }

  async function save(confirmOver = false) {
    if (edit.busy) return
    edit.error = ''
    const parsed =
      confirmOver && accepted.value !== null
        ? { ok: true as const, value: accepted.value }
        : parseQuantityInput(quantityText.value)
    if (!parsed.ok) {
      edit.error = parsed.error
      return
    }
    const document = documents.currentDocument
    if (!document) return
    accepted.value = parsed.value
    await edit.run(async () => {
      const options = { reason: trimEditReason(reason.value), confirmOver: confirmOver || undefined }
      const result = await setPositionQuantity(
        document.id,
        document.type,
        props.product.assortmentId,
        parsed.value,
        options,
      ).catch((e: unknown) => {
        // A quantity over the ordered one is a question to the worker, asked once.
        if (confirmOver || !(e instanceof RefusalError && e.info.code === 'confirm-required')) throw e
        return null
      })
      if (result) outcomes.changed(props.product.assortmentId, result)
      else mode.value = 'over'
    })
  }

  async function remove() {
    const document = documents.currentDocument
    if (!document) return
    await edit.run(async () => {
      await deletePosition(document.id, document.type, props.product.assortmentId)
      outcomes.deleted(props.product.assortmentId)
    })
  }

  return reactive({
    edit,
    mode,
    ordered,
    quantityText,
    reason,
    accepted,
    openQuantity,
    showQuantity,
    openDelete,
    save,
    remove,
  })
}
