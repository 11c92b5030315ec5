// The settings screen's collapsible sections: which are registered, which are
// open (remembered across restarts), and which one the worker is looking at.
import { defineStore } from 'pinia'
import { computed, ref, shallowRef, watch } from 'vue'

export type SectionsMode = 'one' | 'all'

export const OPEN_SECTIONS_KEY = 'vn_settings_open_sections'

/** Titles other screens show in their settings path. */
export const sectionTitles = {
  print: '🖨 Печать этикеток',
  cz: '🔐 Честный Знак',
  work: '📋 Работа с документами',
} as const

export interface RegisteredSection {
  id: string
  title: string
  element: HTMLElement | null
  fixed: boolean
}

/** The stored open list: only non-empty texts, no repeats; mode "one" keeps the last. */
export function readOpenSections(stored: string | null, mode: SectionsMode): string[] {
  let parsed: unknown
  try {
    parsed = stored === null ? null : JSON.parse(stored)
  } catch {
    return []
  }
  if (!Array.isArray(parsed)) return []
  const ids: string[] = []
  for (const value of parsed) {
    if (typeof value === 'string' && value !== '' && !ids.includes(value)) ids.push(value)
  }
  return mode === 'one' ? ids.slice(-1) : ids
}

/** The section the view is in: the last one whose top is at most 24 px below the scroll position. */
export function currentSectionAt(
  tops: readonly { id: string; top: number }[],
  scrollTop: number,
): string | null {
  if (tops.length === 0) return null
  const sorted = [...tops].sort((a, b) => a.top - b.top)
  let current = sorted[0]!.id
  for (const { id, top } of sorted) {
    if (top <= scrollTop + 24) current = id
  }
  return current
}

function storedOpenList(): string | null {
  try {
    return globalThis.localStorage.getItem(OPEN_SECTIONS_KEY)
  } catch {
    return null
  }
}

function storeOpenList(ids: readonly string[]): void {
  try {
    globalThis.localStorage.setItem(OPEN_SECTIONS_KEY, JSON.stringify(ids))
  } catch {
    // The open list is a convenience; it is read as empty next time.
  }
}

function scrollToTop(element: HTMLElement): void {
  requestAnimationFrame(() => element.scrollIntoView({ behavior: 'smooth', block: 'start' }))
}

export const useSettingsSections = defineStore('settingsSections', () => {
  const sections = shallowRef<RegisteredSection[]>([])
  const mode = ref<SectionsMode>('one')
  const open = ref<string[]>(readOpenSections(storedOpenList(), 'one'))
  const currentId = ref<string | null>(null)
  // A section asked for before it was on the page (the desktop part loads later).
  let scrollPending: string | null = null

  watch(open, (ids) => storeOpenList(ids), { deep: true })

  const currentTitle = computed(() => sections.value.find((s) => s.id === currentId.value)?.title ?? null)

  /** Sections in page order, as far as the page has placed them. */
  const ordered = computed(() =>
    [...sections.value].sort((a, b) => {
      if (!a.element || !b.element) return 0
      return a.element.compareDocumentPosition(b.element) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1
    }),
  )

  function register(id: string, title: string, fixed = false) {
    const others = sections.value.filter((s) => s.id !== id)
    const element = sections.value.find((s) => s.id === id)?.element ?? null
    sections.value = [...others, { id, title, element, fixed }]
  }

  function unregister(id: string) {
    sections.value = sections.value.filter((s) => s.id !== id)
    if (currentId.value === id) currentId.value = null
  }

  function setElement(id: string, element: HTMLElement | null) {
    sections.value = sections.value.map((s) => (s.id === id ? { ...s, element } : s))
    if (element && scrollPending === id) {
      scrollPending = null
      scrollToTop(element)
    }
  }

  function isOpen(id: string): boolean {
    return open.value.includes(id)
  }

  function toggle(id: string) {
    const opening = !isOpen(id)
    if (mode.value === 'one') open.value = opening ? [id] : []
    else open.value = opening ? [...open.value, id] : open.value.filter((x) => x !== id)
    // Opening moves the other sections without a scroll event: the title
    // names the section just opened rather than one that may be gone.
    if (opening) currentId.value = id
  }

  /** The stored open list read again for the mode the screen opens with. */
  function applyMode(next: SectionsMode) {
    mode.value = next
    open.value = readOpenSections(storedOpenList(), next)
  }

  function setMode(next: SectionsMode) {
    mode.value = next
    // The open list is kept in the order of opening, so that the one opened
    // last is still last once every other section has been opened too.
    open.value =
      next === 'all'
        ? [...sections.value.map((s) => s.id).filter((id) => !isOpen(id)), ...open.value]
        : open.value.slice(-1)
  }

  function goTo(id: string) {
    const section = sections.value.find((s) => s.id === id)
    if (!section?.fixed && !isOpen(id)) toggle(id)
    currentId.value = id
    if (section?.element) scrollToTop(section.element)
    else scrollPending = id
  }

  /** Follows the scroll position; bodyOffset is where the scrolling body starts on the page. */
  function updateCurrent(scrollTop: number, bodyOffset: number) {
    const tops = sections.value.flatMap((s) =>
      s.element ? [{ id: s.id, top: s.element.getBoundingClientRect().top + scrollTop - bodyOffset }] : [],
    )
    currentId.value = currentSectionAt(tops, scrollTop)
  }

  /** Where the page was when the screen closed; read when the worker comes back to it. */
  const leftScrollTop = ref(0)

  /** What lives only while the screen is open. */
  function leave(scrollTop = 0) {
    currentId.value = null
    scrollPending = null
    leftScrollTop.value = scrollTop
  }

  return {
    sections,
    ordered,
    mode,
    open,
    currentId,
    currentTitle,
    register,
    unregister,
    setElement,
    isOpen,
    toggle,
    applyMode,
    setMode,
    goTo,
    updateCurrent,
    leftScrollTop,
    leave,
  }
})
