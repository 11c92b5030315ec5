// The settings screen: the menu of its sections, whether they open one at a
// time, and the place on the page a worker comes back to.
import { computed, nextTick, onBeforeUnmount, onMounted, reactive, ref, watch, type Ref } from 'vue'
import { useRoute } from 'vue-router'
import { accountMode } from '../../documents/accountMode'
import { useRolesStore } from '../../documents/rolesStore'
import { saveWorkSettings } from '../../settings/persistence'
import { useSettingsSections, type SectionsMode } from '../../settings/sections'
import { useSettingsStore } from '../../settings/settingsStore'

/** body: the scrolling part of the page, which holds the sections. */
export function useSettingsScreen(body: Readonly<Ref<HTMLElement | null>>) {
  const route = useRoute()
  const settings = useSettingsStore()
  const sections = useSettingsSections()
  const roles = useRolesStore()

  const menuOpen = ref(false)
  const isAdmin = computed(() => roles.state.isAdmin)
  const withoutMoysklad = computed(() => !accountMode.value.moysklad)

  function chooseMode(mode: SectionsMode) {
    sections.setMode(mode)
    settings.work.sectionsMode = mode
    void saveWorkSettings()
  }

  function menuGo(id: string) {
    menuOpen.value = false
    sections.goTo(id)
  }

  function goToQuerySection() {
    const id = route.query.section
    if (typeof id === 'string' && id !== '') sections.goTo(id)
  }

  function onScroll() {
    const el = body.value
    if (el) sections.updateCurrent(el.scrollTop, el.getBoundingClientRect().top)
  }

  watch(
    () => route.query.section,
    () => goToQuerySection(),
  )

  // Back from a screen this one opened (an administration screen, the send
  // queue), the worker finds the page where it was left; a fresh visit starts
  // at the top.
  function restoreScroll(top: number, frames = 60) {
    const el = body.value
    if (!el) return
    el.scrollTop = top
    // The desktop part arrives a moment later and makes the page long enough.
    if (Math.abs(el.scrollTop - top) > 1 && frames > 0)
      requestAnimationFrame(() => restoreScroll(top, frames - 1))
    else onScroll()
  }

  onMounted(async () => {
    sections.applyMode(settings.work.sectionsMode)
    await nextTick()
    const cameBack = typeof history.state?.forward === 'string'
    if (cameBack && sections.leftScrollTop > 0 && !route.query.section) restoreScroll(sections.leftScrollTop)
    goToQuerySection()
  })
  onBeforeUnmount(() => sections.leave(body.value?.scrollTop ?? 0))

  return reactive({
    menuOpen,
    isAdmin,
    withoutMoysklad,
    currentTitle: computed(() => sections.currentTitle),
    currentId: computed(() => sections.currentId),
    ordered: computed(() => sections.ordered),
    mode: computed(() => sections.mode),
    chooseMode,
    menuGo,
    onScroll,
  })
}
