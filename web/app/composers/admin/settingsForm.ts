// An account settings screen edits a copy of what the service gave and sends
// it back whole; the copy is then made again from the service's answer, so the
// screen shows what the account now has, not what was sent.
import { computed, ref, shallowRef, watch, type Ref } from 'vue'
import { screenAction } from '../shared/screenAction'

export interface SettingsFormSource<Loaded, Edited> {
  load: () => Promise<Loaded>
  /** The copy the screen edits. */
  edit: (loaded: Loaded) => Edited
  save: (edited: Edited, loaded: Loaded) => Promise<Loaded>
  errorText: (error: unknown) => string
  /** What keeps the copy from being sent; nothing is sent while there is any. */
  validate?: (edited: Edited) => string[]
  /** Whether the copy differs from what was loaded; a change after a save takes back "saved". */
  isDirty?: (edited: Edited, loaded: Loaded) => boolean
}

export function useSettingsForm<Loaded, Edited>(source: SettingsFormSource<Loaded, Edited>) {
  const loaded = shallowRef<Loaded | null>(null)
  // Deep, so the screen's fields can bind straight into the copy.
  const edited = ref(null) as Ref<Edited | null>
  const loading = screenAction(source.errorText)
  const saving = screenAction(source.errorText)
  const saved = ref(false)
  const messages = ref<string[]>([])

  const dirty = computed(() => {
    const copy = edited.value
    return copy !== null && loaded.value !== null && (source.isDirty?.(copy, loaded.value) ?? false)
  })
  watch(dirty, (now) => {
    if (now) saved.value = false
  })

  function take(answer: Loaded) {
    loaded.value = answer
    edited.value = source.edit(answer)
  }

  /** Loads the settings; the screen stays "loading" until whatever else it asks alongside has settled too. */
  function load(...alongside: Promise<unknown>[]): Promise<boolean> {
    return loading.run(async () => {
      const answer = source.load()
      await Promise.allSettled([answer, ...alongside])
      take(await answer)
    })
  }

  /** Sends the copy, or the version of it the screen gives (with what is still being typed, say). */
  async function save(next: Edited | null = edited.value): Promise<boolean> {
    const before = loaded.value
    if (next === null || before === null) return false
    saved.value = false
    saving.error = ''
    messages.value = source.validate?.(next) ?? []
    if (messages.value.length) return false
    saved.value = await saving.run(async () => take(await source.save(next, before)))
    return saved.value
  }

  return { loaded, edited, dirty, loading, saving, saved, messages, load, save }
}
