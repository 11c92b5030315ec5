// The state of the Ozon shops block: the account's shops, the form that adds
// one, and the checks and removals sent from it. The keys are kept by the
// service, entered here once and never shown again.
import { computed, onMounted, reactive, ref } from 'vue'
import { isStandalone } from '../../documents/accountMode'
import { useDocumentStore } from '../../documents/documentStore'
import { isTimeout } from '../../realtime'
import { screenAction } from '../shared/screenAction'
import { messageOf } from '../../words/messageOf'
import type { Tone } from '../../ozon/postings'
import { checkShop, deleteShop, listShops, saveShop } from '../../ozon/requests'
import {
  readShops,
  shopCheckNote,
  shopSaveNote,
  shopsErrorText,
  validateShopForm,
  type OzonShop,
} from '../../ozon/shops'

export const ROW_HEIGHT = 64
const MAX_ROWS = 4

export function useOzonShopsScreen() {
  const documents = useDocumentStore()

  const shops = ref<OzonShop[]>([])
  const list = screenAction((e) =>
    isTimeout(e) ? 'Не удалось загрузить магазины. Проверьте связь и откройте раздел еще раз.' : messageOf(e),
  )
  // One request of the block at a time; a thrown failure is told on its line,
  // the service's answers on the note.
  const request = screenAction((e) =>
    isTimeout(e)
      ? 'Сервер не ответил вовремя. Попробуйте еще раз.'
      : 'Не удалось выполнить. Проверьте связь и повторите.',
  )
  const note = ref<Tone | null>(null)
  const confirming = ref<string | null>(null)
  // The key lives in this form only: sent once, never kept anywhere else.
  const form = reactive({ title: '', clientId: '', apiKey: '' })
  const touched = reactive({ clientId: false, apiKey: false })

  const errors = computed(() => validateShopForm(form))
  const valid = computed(() => !errors.value.clientId && !errors.value.apiKey)
  const listHeight = computed(() => ROW_HEIGHT * Math.min(shops.value.length, MAX_ROWS))

  async function loadShops() {
    await list.run(async () => {
      const answer = await listShops()
      if (answer.error) throw new Error(shopsErrorText(answer))
      shops.value = readShops(answer)
    })
  }

  /** A request starts its note anew. */
  async function run(work: () => Promise<void>) {
    note.value = null
    await request.run(work)
  }

  function clearForm() {
    Object.assign(form, { title: '', clientId: '', apiKey: '' })
    Object.assign(touched, { clientId: false, apiKey: false })
  }

  function ready(): boolean {
    touched.clientId = touched.apiKey = true
    return !request.busy && valid.value
  }

  function save() {
    if (!ready()) return
    const shop = { clientId: form.clientId.trim(), apiKey: form.apiKey.trim(), title: form.title.trim() }
    void run(async () => {
      const answer = await saveShop(shop)
      note.value = shopSaveNote(answer, isStandalone())
      if (answer.error || !answer.saved) return
      clearForm()
      documents.ozonConfigured = true
      await loadShops()
    })
  }

  function checkKeys() {
    if (!ready()) return
    const keys = { clientId: form.clientId.trim(), apiKey: form.apiKey.trim() }
    void run(async () => {
      note.value = shopCheckNote(await checkShop(keys))
    })
  }

  function checkStored(clientId: string) {
    if (request.busy) return
    void run(async () => {
      note.value = shopCheckNote(await checkShop({ clientId }))
    })
  }

  function remove(clientId: string) {
    if (request.busy) return
    if (confirming.value !== clientId) {
      confirming.value = clientId
      return
    }
    confirming.value = null
    void run(async () => {
      const answer = await deleteShop(clientId)
      if (answer.error || answer.deleted !== true) {
        note.value = {
          tone: 'error',
          text: answer.error ? String(answer.error) : 'Не удалось удалить магазин',
        }
        return
      }
      note.value = { tone: 'ok', text: 'Магазин удален' }
      await loadShops()
      if (shops.value.length === 0) documents.ozonConfigured = false
    })
  }

  onMounted(loadShops)

  return reactive({
    list,
    shops,
    request,
    note,
    confirming,
    form,
    touched,
    errors,
    listHeight,
    loadShops,
    save,
    checkKeys,
    checkStored,
    remove,
  })
}
