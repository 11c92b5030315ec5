// One open document in the workplace: its loading, every scan, undo and
// plus/minus, the mark register and the progress kept on the device.
import { reactive, toRaw } from 'vue'
import { toCheckerPositions } from '../documents/checkerView'
import { loadDocumentContents } from '../documents/contents'
import { readCachedDocument } from '../documents/dataCache'
import { useDocumentStore } from '../documents/documentStore'
import { positionStatus, type DocumentPosition, type StockDocument } from '../documents/records'
import { workMode } from '../documents/roles'
import { useRolesStore } from '../documents/rolesStore'
import { WRONG_ANSWER, useSocketStore } from '../realtime'
import { buildCodeIndex, matchCode, type CodeIndex } from '../scanning/codeIndex'
import { fixKeyboardLayout } from '../scanning/keyboardLayout'
import { isMarkCode, markIdentity } from '../scanning/markCode'
import { createMissingCodeLookup, type LocalItem } from '../scanning/missingCode'
import { decideScan, decideUnscan, playScanEffects, type ScanDecision } from '../scanning/scanDecision'
import { unlockSound } from '../sounds/soundEngine'
import { vibrateImpactMedium } from '../sounds/haptics'
import { MarkRegister } from './markRegister'
import { clearScanState, loadScanState, saveScanState, type ScanTimes } from './scanState'
import { SessionNotices, type Feedback, type MarkNote } from './sessionNotices'

export const SAVE_BURST_MS = 50
export const CHECK_LOAD_FAILED =
  'Состав не загрузился. Проверка начинается со свежих данных — проверьте связь и откройте документ еще раз.'
// Without a cached copy a failed load leaves nothing on screen, and the list's
// own "no positions" would tell the worker the document is empty.
export const WORK_LOAD_FAILED =
  'Состав документа не загрузился — проверьте связь и откройте документ еще раз.'
export const MARKS_COUNT_WARNING = 'Отсканируйте марку — количество считается по маркам'

export interface WorkTimeline {
  openedAt: number
  firstScanAt: number
  lastScanAt: number
  completedAt: number
  scans: number
}

/**
 * What other parts of the application add to a session: the demo's sample
 * goods, the on-device assortment copy, marking-code checks and Ozon. The
 * workplace's composer hands them in; a bare session goes without.
 */
export interface SessionParts {
  /** Positions a document without any gets without asking the service (the demo's sample goods). */
  ownPositions(document: StockDocument): DocumentPosition[] | null
  findLocalAssortment(code: string): Promise<LocalItem | null>
  ensureAssortmentLoaded(): void
  /** Queues a scanned marking code for the service's check. */
  queueMarkCheck(code: string): void
  /** Drops marking-code checks not sent yet, when the screen closes. */
  dropPendingMarkChecks(): void
  /** The document is shown; e.g. a label is fetched ahead. */
  documentShown(document: StockDocument): void
}

export const noSessionParts: SessionParts = {
  ownPositions: () => null,
  findLocalAssortment: async () => null,
  ensureAssortmentLoaded: () => {},
  queueMarkCheck: () => {},
  dropPendingMarkChecks: () => {},
  documentShown: () => {},
}

export interface SessionOptions {
  /** What the rest of the application adds; nothing in a bare session. */
  parts?: SessionParts
  saveDraft(): boolean
  /** Tells the scanner input and the camera how a scan ended. */
  reportResult(ok: boolean, text: string): void
}

export function droppedPositionsText(names: string[]): string {
  return `⚠️ Этих позиций больше нет в документе, отсканированное по ним убрано: ${names.join(', ')}`
}

export class WorkSession {
  readonly state = reactive({
    focused: null as DocumentPosition | null,
    feedback: null as Feedback | null,
    markNote: null as MarkNote | null,
    undoMode: false,
    loading: false,
    refreshing: false,
    cacheTime: null as number | null,
    emptyText: '',
  })
  readonly timeline: WorkTimeline = {
    openedAt: Date.now(),
    firstScanAt: 0,
    lastScanAt: 0,
    completedAt: 0,
    scans: 0,
  }
  readonly register = new MarkRegister()
  private index: CodeIndex = new Map()
  private byId = new Map<string, DocumentPosition>()
  /** Where each position is in the list: a scan must not search thousands of them to show its row. */
  private places = new Map<string, number>()
  /** Counts above 0 by position: what a refresh of the contents must keep. */
  private readonly counts = new Map<string, number>()
  private scanSeq = 0
  private restored = false
  private saveTimer: ReturnType<typeof setTimeout> | undefined
  private readonly notices = new SessionNotices(this.state, (ok, text) => this.options.reportResult(ok, text))
  private readonly lookup = createMissingCodeLookup({
    findLocal: (code) => this.parts.findLocalAssortment(code),
    isConnected: () => useSocketStore().isConnected,
  })
  private readonly parts: SessionParts

  constructor(
    readonly document: StockDocument,
    private readonly options: SessionOptions,
  ) {
    this.parts = options.parts ?? noSessionParts
  }

  get positions(): DocumentPosition[] {
    return this.document.products
  }

  /** The worker counts again what another collected. */
  get checking(): boolean {
    return workMode(useRolesStore().state, this.document) === 'check'
  }

  position(id: string): DocumentPosition | undefined {
    return this.byId.get(id)
  }

  async open(): Promise<void> {
    this.lookup.reset()
    this.parts.ensureAssortmentLoaded()
    if (this.checking) await this.loadForChecking()
    else if (this.positions.length === 0) await this.loadForWork(this.parts.ownPositions(this.document))
    this.state.loading = false
    this.state.refreshing = false
    this.reindex()
    if (!this.restored) this.restoreSaved()
    this.parts.documentShown(this.document)
  }

  private async loadForChecking(): Promise<void> {
    this.state.loading = true
    this.state.refreshing = true
    try {
      await loadDocumentContents(this.document.id, this.document.type)
      toCheckerPositions(this.positions)
      useDocumentStore().positionsRequiredChanged()
      this.document.totalPositions = this.positions.length
      this.document.checkedPositions = 0
    } catch (e) {
      this.state.emptyText = emptyAnswerText(e) ?? CHECK_LOAD_FAILED
    }
  }

  private async loadForWork(own: DocumentPosition[] | null): Promise<void> {
    if (own) {
      useDocumentStore().setCurrentPositions(this.document.id, own)
      return
    }
    const cached = readCachedDocument(this.document.id)
    const fromCache = cached !== null && cached.data.length > 0
    if (fromCache) {
      useDocumentStore().setCurrentPositions(
        this.document.id,
        cached.data.map((p) => ({ ...p, checked: 0, status: 'pending' })),
      )
      this.state.cacheTime = cached.cachedAt
      this.reindex()
      // Earlier progress first: scans made during the refresh are saved on top of it.
      this.restoreSaved()
    } else {
      this.state.loading = true
    }
    this.state.refreshing = true
    const before = this.byId
    try {
      await loadDocumentContents(this.document.id, this.document.type)
      this.keepProgress(before)
      this.state.cacheTime = null
    } catch (e) {
      const text = emptyAnswerText(e) ?? (fromCache ? null : WORK_LOAD_FAILED)
      if (text) this.state.emptyText = text
      if (fromCache) console.log('[DocumentWork] нет связи, работаем по кэшу:', e)
      else console.warn('[DocumentWork] состав не загрузился:', e)
    }
  }

  /** Fresh contents replaced the positions: counts and marks made meanwhile go onto them. */
  private keepProgress(before: Map<string, DocumentPosition>): void {
    const fresh = new Set(this.positions.map((p) => p.assortmentId))
    const gone = new Set<string>()
    for (const id of [...this.counts.keys(), ...this.register.positionsWithMarks()]) {
      if (!fresh.has(id)) gone.add(id)
    }
    const store = useDocumentStore()
    for (const [id, count] of this.counts) if (fresh.has(id)) store.updateProductChecked(id, count)
    if (this.counts.size > 0) this.scheduleSave()
    if (gone.size === 0) return
    for (const id of gone) {
      this.counts.delete(id)
      this.register.dropPosition(id)
    }
    const names = [...gone].map((id) => before.get(id)?.name || id)
    this.notices.scanEnded({ type: 'warning', message: droppedPositionsText(names) })
  }

  /** Where the position stands in the list, without a search through the whole document. */
  placeOf(assortmentId: string): number | undefined {
    return this.places.get(assortmentId)
  }

  private reindex(): void {
    this.index = buildCodeIndex(this.positions)
    this.byId = new Map(this.positions.map((p) => [p.assortmentId, p]))
    this.places = new Map(this.positions.map((p, i) => [p.assortmentId, i]))
    const focused = this.state.focused && this.byId.get(this.state.focused.assortmentId)
    this.state.focused = focused ? { ...focused } : null
  }

  /** After a position was deleted or edited elsewhere. */
  positionsChanged(): void {
    // An edit may have lowered a count as well as removed a position.
    this.counts.clear()
    for (const p of this.positions) this.noteCount(p.assortmentId, p.checked)
    this.reindex()
    this.scheduleSave()
  }

  private restoreSaved(): void {
    this.restored = true
    if (!this.options.saveDraft()) return
    const saved = loadScanState(this.document.id)
    if (!saved) return
    const store = useDocumentStore()
    for (const position of this.positions) {
      const count = Object.hasOwn(saved.checked, position.assortmentId)
        ? saved.checked[position.assortmentId]
        : undefined
      if (typeof count === 'number' && count !== position.checked) {
        store.updateProductChecked(position.assortmentId, count)
        this.noteCount(position.assortmentId, count)
      }
    }
    for (const positionId of Object.keys(saved.marks)) {
      const list = saved.marks[positionId]
      if (!Array.isArray(list)) continue
      for (const text of list) if (typeof text === 'string') this.register.add(positionId, text)
    }
    if (saved.times) this.takeBackTimes(saved.times)
    console.log(`[DocumentWork] восстановлено состояние: марок ${this.register.size}`)
  }

  /** The scans counted before this session (earlier sessions, a reload): the finish reports them too. */
  private takeBackTimes(saved: ScanTimes): void {
    const now = this.timeline
    if (saved.firstScanAt > 0 && (now.firstScanAt === 0 || saved.firstScanAt < now.firstScanAt)) {
      now.firstScanAt = saved.firstScanAt
    }
    now.lastScanAt = Math.max(now.lastScanAt, saved.lastScanAt)
    now.scans += saved.scans
  }

  private noteCount(id: string, count: number): void {
    if (count > 0) this.counts.set(id, count)
    else this.counts.delete(id)
  }

  private setCount(position: DocumentPosition, count: number): void {
    useDocumentStore().updateProductChecked(position.assortmentId, count)
    this.noteCount(position.assortmentId, count)
    this.state.focused = { ...position, checked: count, status: positionStatus(count, position.required) }
  }

  private give(decision: ScanDecision): void {
    this.notices.scanEnded({ type: decision.type, message: decision.message })
    playScanEffects(decision.sound, decision.vibrate)
  }

  /** Feedback that does not end a scan, e.g. a late answer about a scanned code. */
  showWarning(message: string): void {
    this.notices.warning(message)
  }

  showMarkNote(note: MarkNote): void {
    this.notices.markNote(note)
  }

  /** True when the scan counted an item. */
  handleScan(scanned: string): boolean {
    void unlockSound()
    const code = fixKeyboardLayout(scanned, (c) => matchCode(this.index, c) !== null)
    const matched = matchCode(this.index, code)
    const position = matched === null ? null : (this.byId.get(matched) ?? null)
    const identity = isMarkCode(code) ? markIdentity(code) : null
    if (this.state.undoMode && position) {
      this.undo(position, identity)
      return false
    }
    const decision = decideScan({
      code,
      position,
      identity,
      identityKnown: identity !== null && this.register.ownerOf(identity) !== undefined,
      positionHasMarks: position !== null && this.register.hasMarks(position.assortmentId),
    })
    this.notices.clearMarkNote()
    this.give(decision)
    const seq = ++this.scanSeq
    if (decision.kind === 'not-found') void this.lookUpMissing(code, seq)
    if (decision.checked === undefined || !position) return false
    if (decision.addMark && identity) {
      this.register.add(position.assortmentId, code, identity)
      this.parts.queueMarkCheck(code)
    }
    this.setCount(position, decision.checked)
    const now = Date.now()
    if (this.timeline.firstScanAt === 0) this.timeline.firstScanAt = now
    this.timeline.lastScanAt = now
    this.timeline.scans += 1
    this.scheduleSave()
    return true
  }

  private undo(matched: DocumentPosition, identity: string | null): void {
    // A mark is taken back from the position it was counted for.
    const owner = identity === null ? undefined : this.register.ownerOf(identity)
    const position = (owner !== undefined && this.byId.get(owner)) || matched
    const decision = decideUnscan({
      position,
      identity,
      identityKnown: owner !== undefined,
      positionHasMarks: this.register.hasMarks(position.assortmentId),
    })
    this.give(decision)
    if (decision.checked === undefined) return
    if (decision.removeMark && identity) this.register.removeIdentity(identity)
    this.setCount(position, decision.checked)
    this.timeline.lastScanAt = Date.now()
    this.scheduleSave()
  }

  private async lookUpMissing(code: string, seq: number): Promise<void> {
    const text = await this.lookup.lookup(code, seq, () => this.scanSeq)
    if (text !== null && seq === this.scanSeq) this.notices.scanEnded({ type: 'error', message: text })
  }

  /** The "+" or "−" of the focused card; true when the count changed. */
  step(delta: 1 | -1): boolean {
    void unlockSound()
    const focused = this.state.focused
    const position = focused && this.byId.get(focused.assortmentId)
    if (!position) return false
    const count = Math.max(0, position.checked + delta)
    if (count === position.checked) return false
    if (this.register.hasMarks(position.assortmentId)) {
      if (delta > 0) {
        this.notices.scanEnded({ type: 'warning', message: MARKS_COUNT_WARNING })
        return false
      }
      this.register.removeLast(position.assortmentId)
    }
    useDocumentStore().updateProductChecked(position.assortmentId, count)
    this.noteCount(position.assortmentId, count)
    this.scheduleSave()
    this.state.focused = { ...position }
    const status = position.status
    if (status === 'excess') playScanEffects('tooMuch', 'warning')
    else {
      playScanEffects(status === 'done' ? 'success' : 'checked', null)
      vibrateImpactMedium()
    }
    const now = Date.now()
    if (this.timeline.firstScanAt === 0) this.timeline.firstScanAt = now
    this.timeline.lastScanAt = now
    return true
  }

  focusPosition(id: string): void {
    const position = this.byId.get(id)
    if (position) this.state.focused = { ...position }
  }

  /**
   * Counts and marks are written once per burst of scans, off the scan's own
   * path; a burst is short enough that a crash cannot take a scan older
   * than the burst plus one durable write.
   */
  private scheduleSave(): void {
    if (this.saveTimer !== undefined) return
    this.saveTimer = setTimeout(() => this.saveNow(), SAVE_BURST_MS)
  }

  saveNow(): void {
    clearTimeout(this.saveTimer)
    this.saveTimer = undefined
    if (!this.options.saveDraft()) return
    // Only what was counted: every load starts each position at 0, so an
    // absent one reads back as 0, and a scan in a large document writes a
    // few entries instead of one per position, twice (localStorage and the
    // durable copy), after every burst.
    const checked: Record<string, number> = {}
    for (const p of toRaw(this.positions)) {
      const count = toRaw(p).checked
      if (count > 0) checked[p.assortmentId] = count
    }
    const { firstScanAt, lastScanAt, scans } = this.timeline
    saveScanState(this.document.id, {
      checked,
      marks: this.register.toRecord(),
      times: { firstScanAt, lastScanAt, scans },
    })
  }

  /** A save still due is made now, so that nothing written after it can be overtaken by it. */
  saveDue(): void {
    if (this.saveTimer !== undefined) this.saveNow()
  }

  /** A save still due is dropped: the finish that took the progress has cleared it. */
  stopSaving(): void {
    clearTimeout(this.saveTimer)
    this.saveTimer = undefined
  }

  /** After a release; resolves once the clearing is durable. */
  forgetProgress(): Promise<void> {
    this.stopSaving()
    return clearScanState(this.document.id)
  }

  close(options: { keepPositions: boolean }): void {
    this.saveDue()
    this.notices.close()
    this.parts.dropPendingMarkChecks()
    // The counters stay for the list; the positions are loaded afresh next time.
    if (!options.keepPositions) this.document.products = []
  }
}

/** The words of a failure meant for the worker: no contents came, or they were refused as they came. */
function emptyAnswerText(e: unknown): string | null {
  return e instanceof Error && (e.name === 'EmptyAnswer' || e.name === WRONG_ANSWER) ? e.message : null
}
