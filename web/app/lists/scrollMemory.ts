// Where a long list was scrolled to, so that coming back from a document
// lands on the same rows. Memory only, a few dozen places.
import { onBeforeUnmount, onMounted, type Ref } from 'vue'
import { useRoute } from 'vue-router'

export const SCROLL_MEMORY_MAX = 30
export const SCROLL_RESTORE_MS = 1000
const VIRTUAL_SCROLLER = '.vue-recycle-scroller, .fixed-row-list'

const offsets = new Map<string, number>()

export function rememberScroll(key: string, offset: number): void {
  offsets.delete(key)
  if (offset <= 0) return
  offsets.set(key, offset)
  while (offsets.size > SCROLL_MEMORY_MAX) offsets.delete(offsets.keys().next().value!)
}

export function rememberedScroll(key: string): number | undefined {
  return offsets.get(key)
}

function scrollingElement(root: HTMLElement): HTMLElement {
  return root.querySelector<HTMLElement>(VIRTUAL_SCROLLER) ?? root
}

/** Applies the offset each frame while the content grows, for at most a second. */
export function restoreScroll(root: HTMLElement, offset: number): void {
  const started = performance.now()
  const step = () => {
    const scroller = scrollingElement(root)
    const room = scroller.scrollHeight - scroller.clientHeight
    scroller.scrollTop = Math.min(offset, Math.max(0, room))
    if (room >= offset || performance.now() - started >= SCROLL_RESTORE_MS) return
    requestAnimationFrame(step)
  }
  requestAnimationFrame(step)
}

/**
 * Keeps the scroll place of the element's list under the key (the route's
 * full path by default). A screen that shows its list later (a tab) calls
 * the returned restore once the list is there.
 */
export function useScrollMemory(
  element: Ref<HTMLElement | null | undefined>,
  key?: string,
): { restore(): void } {
  const route = useRoute()
  const place = key ?? route.fullPath
  let last = 0
  const track = (event: Event) => {
    const root = element.value
    if (root && event.target === scrollingElement(root)) last = (event.target as HTMLElement).scrollTop
  }
  onMounted(() => {
    const root = element.value
    if (!root) return
    root.addEventListener('scroll', track, { capture: true, passive: true })
    const offset = rememberedScroll(place)
    if (offset !== undefined) {
      last = offset
      restoreScroll(root, offset)
    }
  })
  onBeforeUnmount(() => {
    element.value?.removeEventListener('scroll', track, { capture: true })
    rememberScroll(place, last)
  })
  return {
    restore() {
      if (element.value && last > 0) restoreScroll(element.value, last)
    },
  }
}
