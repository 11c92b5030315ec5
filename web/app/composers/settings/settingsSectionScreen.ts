// One collapsible section of the settings screen: it tells the screen's
// section state where it is, so the menu and the scroll tracking can find it.
import { computed, onBeforeUnmount, onMounted, reactive, type Ref } from 'vue'
import { useSettingsSections } from '../../settings/sections'

export interface SectionPlace {
  id: string
  title: string
  always: boolean
}

/** root: the section's element on the page. */
export function useSettingsSectionScreen(
  place: Readonly<SectionPlace>,
  root: Readonly<Ref<HTMLElement | null>>,
) {
  const sections = useSettingsSections()
  const shown = computed(() => place.always || sections.isOpen(place.id))

  onMounted(() => {
    sections.register(place.id, place.title, place.always)
    sections.setElement(place.id, root.value)
  })
  onBeforeUnmount(() => sections.unregister(place.id))

  function toggle() {
    sections.toggle(place.id)
  }

  return reactive({ shown, toggle })
}
