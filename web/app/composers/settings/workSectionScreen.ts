// The work section of the settings: how documents open and are worked, and
// how many completions wait in the send queue. It stands with the queue, the
// floor above the settings, because it follows the queue's count.
import { computed, onBeforeUnmount, reactive, ref } from 'vue'
import type { WorkSettings } from '../../settings/model'
import { saveAccountUiSettings, saveWorkSettings } from '../../settings/persistence'
import { useSettingsStore } from '../../settings/settingsStore'
import type { StoryKey } from '../../settings/stories'
import { queueCount, subscribeQueue } from '../../queue/sendQueue'

export function useWorkSectionScreen() {
  const settings = useSettingsStore()

  const waiting = ref(queueCount())
  const stopQueue = subscribeQueue((entries) => (waiting.value = entries.length))
  onBeforeUnmount(stopQueue)

  const storiesShown = ref(false)
  const storyKey = ref<StoryKey>('defaultTab')
  function openStories(key: StoryKey) {
    storyKey.value = key
    storiesShown.value = true
  }

  function set<K extends keyof WorkSettings>(key: K, value: WorkSettings[K]) {
    settings.work[key] = value
    void saveWorkSettings()
  }

  function setDefaultTab(tab: WorkSettings['defaultTab']) {
    set('defaultTab', tab)
    saveAccountUiSettings()
  }

  return reactive({
    work: computed(() => settings.work),
    waiting,
    storiesShown,
    storyKey,
    openStories,
    set,
    setDefaultTab,
  })
}
