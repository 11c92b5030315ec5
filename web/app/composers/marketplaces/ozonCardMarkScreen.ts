// The state of the Ozon mark on a list card: shown for marketplace postings
// and for documents whose number matched an Ozon posting.
import { computed, reactive } from 'vue'
import type { StockDocument } from '../../documents/records'
import { useOzonStore } from '../../ozon/ozonStore'

export function useOzonCardMarkScreen(props: { readonly document: StockDocument }) {
  const ozon = useOzonStore()

  const posting = computed(() => ozon.postingFor(props.document.id))
  const shown = computed(() => props.document.source === 'ozon' || posting.value !== null)

  return reactive({ posting, shown })
}
