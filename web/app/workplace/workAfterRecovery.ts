// The document open in the workplace, remembered for one case only: the
// window's page died or was ended and the shell loaded it again. The worker
// then lands where the work was, after the PIN when one is asked, instead of
// at the menu looking for the document again. The engine keeps localStorage
// in its network process, so the page process that died does not take it
// along; a plain start of the program never reads it.
import { toRaw } from 'vue'
import type { Router } from 'vue-router'
import { currentAccountKey } from '../accounts/currentAccount'
import { useDocumentStore } from '../documents/documentStore'
import type { StockDocument } from '../documents/records'
import { isDemoMode } from '../realtime'
import { recoveredByShell } from '../shell/restarted'

const KEY = 'vn_open_document'

interface OpenDocument {
  account: string
  /** Opened in a demo, whose documents come back only with the demo. */
  demo: boolean
  document: StockDocument
}

function isOpenDocument(value: unknown): value is OpenDocument {
  if (value === null || typeof value !== 'object') return false
  const { account, demo, document } = value as Record<string, unknown>
  if (typeof account !== 'string' || typeof demo !== 'boolean') return false
  if (document === null || typeof document !== 'object') return false
  const { id, type } = document as Record<string, unknown>
  return typeof id === 'string' && typeof type === 'string'
}

/** The workplace opened the document. */
export function rememberOpenDocument(document: StockDocument): void {
  // The positions are loaded again with the document; only what the list gave is kept.
  const open: OpenDocument = {
    account: currentAccountKey(),
    demo: isDemoMode(),
    document: { ...toRaw(document), products: [] },
  }
  try {
    localStorage.setItem(KEY, JSON.stringify(open))
  } catch (e) {
    console.warn('[workplace] открытый документ не запомнен:', e)
  }
}

/** The workplace was left: nothing to come back to. */
export function forgetOpenDocument(): void {
  localStorage.removeItem(KEY)
}

function openDocument(): OpenDocument | null {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(KEY) ?? 'null')
    return isOpenDocument(value) ? value : null
  } catch {
    return null
  }
}

/**
 * After a recovery, the first arrival at the menu (straight away, or after
 * the PIN) opens the document that was open, when the same account is back,
 * in a demo or not as it was.
 */
export function returnToWorkAfterRecovery(router: Router): void {
  const open = recoveredByShell() ? openDocument() : null
  forgetOpenDocument()
  if (!open) return
  const stop = router.afterEach((to) => {
    if (to.path !== '/menu') return
    stop()
    if (open.account !== currentAccountKey() || open.demo !== isDemoMode()) return
    useDocumentStore().setCurrentDocument(open.document)
    void router.push({ name: 'DocumentWork', params: { id: open.document.id } })
  })
}
