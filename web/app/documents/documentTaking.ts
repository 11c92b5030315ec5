// Taking a document into work and giving it back, the same from the list and
// from the workplace: the service's refusal as the worker reads it, the
// reason asked for when the account wants one, and the release on leaving.
import { ref } from 'vue'
import { RefusalError } from '../realtime'
import { completionRefusalText } from './completion'
import type { DocumentPosition, StockDocument } from './records'
import { useRolesStore } from './rolesStore'

export const TAKING_FAILED = 'Не удалось выполнить. Проверьте связь и повторите.'

export interface TakingOptions {
  /** The open document's positions, so that a refusal can name one. */
  positions?(): readonly DocumentPosition[]
  /** The service refused; e.g. the list reloads when the document was taken meanwhile. */
  refused?(e: RefusalError): void
  /** Given back; runs before the busy mark clears, and its failure is told like the release's. */
  released?(document: StockDocument): Promise<void> | void
}

export function useDocumentTaking(options: TakingOptions = {}) {
  const roles = useRolesStore()
  const note = ref<string | null>(null)
  const busy = ref(false)
  /** The document whose release waits for the worker's reason. */
  const asking = ref<StockDocument | null>(null)

  function failed(e: unknown): void {
    note.value = completionRefusalText(e, options.positions?.() ?? [], TAKING_FAILED)
    if (e instanceof RefusalError) options.refused?.(e)
  }

  /** Whether the document is now the worker's. */
  async function start(document: StockDocument): Promise<boolean> {
    busy.value = true
    note.value = null
    try {
      await roles.startDocument(document.id, document.type)
      return true
    } catch (e) {
      failed(e)
      return false
    } finally {
      busy.value = false
    }
  }

  async function release(document: StockDocument, reason?: string): Promise<void> {
    busy.value = true
    note.value = null
    try {
      await roles.releaseDocument(document.id, document.type, reason === undefined ? {} : { reason })
      await options.released?.(document)
    } catch (e) {
      if (e instanceof RefusalError && e.info.code === 'reason-required') asking.value = document
      else failed(e)
    } finally {
      busy.value = false
    }
  }

  /** The release button: the reason first when the account wants one. */
  function askRelease(document: StockDocument): void {
    if (roles.settings.releaseReasonRequired) asking.value = document
    else void release(document)
  }

  function confirmRelease(reason: string): void {
    const document = asking.value
    asking.value = null
    if (document) void release(document, reason)
  }

  /** Leaving the document lets it go when the account says so; nobody waits for it. */
  function releaseOnLeave(document: StockDocument): void {
    roles.releaseOnLeave(document).catch((e: unknown) => console.warn('[DocumentWork] releaseOnExit:', e))
  }

  return { note, busy, asking, start, release, askRelease, confirmRelease, releaseOnLeave }
}
