// The document open in the workplace, remembered for one case only: the
// window's page died or was ended and the shell loaded it again. The worker
// then lands where the work was, after the PIN when one is asked, instead of
// at the menu looking for the document again. The engine keeps localStorage
// in its network process, so the page process that died does not take it
// along; it belongs to the run of the program that wrote it, and a plain
// start forgets it.
import { toRaw } from 'vue'
import type { Router } from 'vue-router'
import { currentAccountKey } from '../accounts/currentAccount'
import { useDocumentStore } from '../documents/documentStore'
import type { StockDocument } from '../documents/records'
import { isDemoMode } from '../realtime'
import { programRun, recoveredByShell } from '../shell/restarted'

const KEY = 'vn_open_document'

interface OpenDocument {
  account: string
  /** Opened in a demo, whose documents come back only with the demo. */
  demo: boolean
  run: string
  document: StockDocument
}

function isOpenDocument(value: unknown): value is OpenDocument {
  if (value === null || typeof value !== 'object') return false
  const { account, demo, run, document } = value as Record<string, unknown>
  if (typeof account !== 'string' || typeof demo !== 'boolean' || typeof run !== 'string') return false
  if (document === null || typeof document !== 'object') return false
  const { id, type } = document as Record<string, unknown>
  return typeof id === 'string' && typeof type === 'string'
}

/**
 * The document this page is to bring the worker back to. Until the worker is
 * in a document again, the way there may pass through the menu more than once
 * (before the PIN and after it) and through the workplace with nothing open,
 * and another trouble on the way must find it still remembered.
 */
let returning: OpenDocument | null = null

/** The workplace opened the document: the worker is back in it, or in another. */
export function rememberOpenDocument(document: StockDocument): void {
  returning = null
  // The positions are loaded again with the document; only what the list gave is kept.
  const open: OpenDocument = {
    account: currentAccountKey(),
    demo: isDemoMode(),
    run: programRun(),
    document: { ...toRaw(document), products: [] },
  }
  try {
    localStorage.setItem(KEY, JSON.stringify(open))
  } catch (e) {
    console.warn('[workplace] открытый документ не запомнен:', e)
  }
}

/** The workplace was left: nothing to come back to, unless the worker is still on the way back. */
export function forgetOpenDocument(): void {
  if (returning === null) localStorage.removeItem(KEY)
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
 * After a recovery, each arrival at the menu (straight away, or after the
 * PIN) opens the document that was open, when the same account is there, in
 * a demo or not as it was, until the worker is in a document again.
 */
export function returnToWorkAfterRecovery(router: Router): void {
  const open = recoveredByShell() ? openDocument() : null
  if (!open || open.run !== programRun()) {
    localStorage.removeItem(KEY)
    return
  }
  returning = open
  const stop = router.afterEach((to) => {
    if (returning === null) {
      stop()
      return
    }
    if (to.path !== '/menu') return
    if (returning.account !== currentAccountKey() || returning.demo !== isDemoMode()) return
    useDocumentStore().setCurrentDocument(returning.document)
    void router.push({ name: 'DocumentWork', params: { id: returning.document.id } })
  })
}
