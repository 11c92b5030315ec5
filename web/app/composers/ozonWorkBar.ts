// The state of the workplace's Ozon bar: the posting of the open document,
// its label and the labels of its goods, one by one from the list's rows or
// all at once, and the note of the last of them.
import { computed, reactive, ref } from 'vue'
import type { DocumentPosition, StockDocument } from '../documents/records'
import { screenAction } from './shared/screenAction'
import { messageOf } from '../words/messageOf'
import { useOzonStore } from '../ozon/ozonStore'
import type { Tone } from '../ozon/postings'
import { productLabelsOffered } from '../ozon/productLabels'

export function useOzonWorkBarScreen(document: () => StockDocument | null) {
  const ozon = useOzonStore()

  const id = computed(() => document()?.id ?? '')
  const posting = computed(() => ozon.postingFor(id.value))
  // The store tells the label's outcome as a note; the action only holds the button.
  const label = screenAction(messageOf)
  const preparing = computed(() => ozon.preparing[id.value] === true)
  const productBusy = computed(() => ozon.productPrinting[id.value] === true)
  const products = computed(() => productLabelsOffered(id.value))
  const note = ref<Tone | null>(null)

  async function printLabel() {
    if (label.busy) return
    note.value = null
    await label.run(async () => {
      note.value = await ozon.requestLabel(id.value)
    })
  }

  async function printProducts() {
    const result = await ozon.printAllProductLabels(id.value, document()?.products ?? [])
    if (result.text) note.value = result
  }

  /** A row's label button. */
  async function printProduct(position: DocumentPosition) {
    const { name } = position
    const problem = await ozon.printProductLabel(
      id.value,
      position.assortmentId,
      name,
      Math.max(1, position.required),
    )
    note.value = problem
      ? { tone: 'error', text: problem }
      : { tone: 'ok', text: `Этикетка товара «${name}» отправлена на принтер` }
  }

  return reactive({
    posting,
    label,
    preparing,
    productBusy,
    products,
    note,
    printLabel,
    printProducts,
    printProduct,
  })
}

export type OzonWorkBarState = ReturnType<typeof useOzonWorkBarScreen>
