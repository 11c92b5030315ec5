// The state of the workplace's Ozon bar: the posting of the open document,
// its label and the labels of its goods, and the note of the last of them.
import { computed, onMounted, reactive, ref } from 'vue'
import type { WorkSession } from '../workplace/workSession'
import { useOzonStore } from './ozonStore'
import { productLabelsOffered } from './productLabels'
import { workNote } from './workNote'

export function useOzonWorkBarScreen(props: { readonly session: WorkSession }) {
  const ozon = useOzonStore()

  const id = computed(() => props.session.document.id)
  const posting = computed(() => ozon.postingFor(id.value))
  const labelBusy = ref(false)
  const preparing = computed(() => ozon.preparing[id.value] === true)
  const productBusy = computed(() => ozon.productPrinting[id.value] === true)
  const products = computed(() => productLabelsOffered(id.value))

  async function printLabel() {
    if (labelBusy.value) return
    workNote.value = null
    labelBusy.value = true
    try {
      workNote.value = await ozon.requestLabel(id.value)
    } finally {
      labelBusy.value = false
    }
  }

  async function printProducts() {
    const result = await ozon.printAllProductLabels(id.value, props.session.document.products)
    if (result.text) workNote.value = result
  }

  onMounted(() => (workNote.value = null))

  return reactive({
    posting,
    labelBusy,
    preparing,
    productBusy,
    products,
    note: workNote,
    printLabel,
    printProducts,
  })
}
