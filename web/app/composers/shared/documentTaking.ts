// Taking a document into work and giving it back, the same from the list and
// from the workplace: the service's refusal as the worker reads it, the
// reason asked for when the account wants one, and the release on leaving.
import { computed, ref } from 'vue'
import { RefusalError } from '../../realtime'
import { completionRefusalText } from '../../documents/completion'
import type { DocumentPosition, StockDocument } from '../../documents/records'
import { useRolesStore } from '../../documents/rolesStore'
import { screenAction } from './screenAction'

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
  const taking = screenAction((e) => {
    if (e instanceof RefusalError) options.refused?.(e)
    return completionRefusalText(e, options.positions?.() ?? [], TAKING_FAILED)
  })
  /** The taking's error line; a screen may tell there what it found itself. */
  const note = computed<string | null>({
    get: () => taking.error || null,
    set: (text) => (taking.error = text ?? ''),
  })
  const busy = computed(() => taking.busy)
  /** The document whose release waits for the worker's reason. */
  const asking = ref<StockDocument | null>(null)

  /** Whether the document is now the worker's. */
  function start(document: StockDocument): Promise<boolean> {
    return taking.run(() => roles.startDocument(document.id, document.type))
  }

  async function release(document: StockDocument, reason?: string): Promise<void> {
    await taking.run(async () => {
      try {
        await roles.releaseDocument(document.id, document.type, reason === undefined ? {} : { reason })
      } catch (e) {
        if (!(e instanceof RefusalError && e.info.code === 'reason-required')) throw e
        asking.value = document
        return
      }
      await options.released?.(document)
    })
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
