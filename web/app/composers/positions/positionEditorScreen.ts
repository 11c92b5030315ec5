// The state of the workplace's position edits: whether the open document may
// be edited here and now, and the note about the last edit, which the
// document's counts and marks follow.
import { computed, onBeforeUnmount, reactive, ref } from 'vue'
import type { DocumentPosition } from '../../documents/records'
import { useOfflineState } from '../../frame/offlineState'
import type { WorkSession } from '../../workplace/workSession'
import { afterDelete, afterQuantityChange } from '../../positions/afterEdit'
import { documentEditAccess } from '../../positions/documentAccess'
import type { QuantityResult } from '../../positions/quantity'

const EDIT_NOTE_MS = 5000

export function usePositionEditorScreen(
  props: { readonly session: WorkSession; readonly position: DocumentPosition | null },
  close: () => void,
) {
  const { offline } = useOfflineState()
  const access = computed(() => documentEditAccess(props.session.document, offline.value))
  const note = ref<string | null>(null)
  let noteTimer: ReturnType<typeof setTimeout> | undefined

  function showNote(text: string) {
    clearTimeout(noteTimer)
    note.value = text
    noteTimer = setTimeout(() => (note.value = null), EDIT_NOTE_MS)
  }

  function changed(id: string, result: QuantityResult) {
    const name = props.position?.name ?? id
    close()
    showNote(afterQuantityChange(props.session, id, name, result))
  }

  function deleted(id: string) {
    const name = props.position?.name ?? id
    close()
    showNote(afterDelete(props.session, id, name))
  }

  onBeforeUnmount(() => clearTimeout(noteTimer))

  return reactive({ access, note, changed, deleted })
}
