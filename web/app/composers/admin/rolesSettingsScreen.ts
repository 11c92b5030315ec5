// The state of the collecting-and-checking settings screen: the control
// settings with the reasons still being typed, and who may edit a document's
// positions, which the service takes switch by switch.
import { reactive, ref } from 'vue'
import { screenAction } from '../shared/screenAction'
import { settingsErrorText } from '../../admin/appSettings'
import { withPendingReasons } from '../../admin/controlSettingsForm'
import { useSettingsForm } from './settingsForm'
import {
  toggleRole,
  validateControlSettings,
  type ControlSettings,
  type QuantityEditSettings,
} from '../../documents/controlSettings'
import type { Role } from '../../documents/roles'
import { useRolesStore } from '../../documents/rolesStore'
import { loadEditQuantitySettings, saveEditQuantitySettings } from '../../positions/requests'

function copyOf(given: ControlSettings): ControlSettings {
  return {
    ...given,
    shortfallReasons: [...given.shortfallReasons],
    releaseReasons: [...given.releaseReasons],
  }
}

export function useRolesSettingsScreen() {
  const store = useRolesStore()

  const form = useSettingsForm({
    load: () => store.loadRolesSettings({ strict: true }),
    edit: copyOf,
    save: (next) => store.saveRolesSettings(next),
    errorText: settingsErrorText,
    validate: validateControlSettings,
  })
  const shortfallDraft = ref('')
  const releaseDraft = ref('')

  const editing = ref<QuantityEditSettings | null>(null)
  const edit = screenAction(settingsErrorText)
  const editSaved = ref(false)
  const editLoadError = ref('')
  // Redraws the switches after a change, so a refused one is shown back in place.
  const editShown = ref(0)

  async function loadEditing() {
    editLoadError.value = ''
    try {
      editing.value = await loadEditQuantitySettings()
    } catch (e) {
      editLoadError.value = settingsErrorText(e)
    }
  }

  async function toggleEditing(role: Role) {
    if (!editing.value || edit.busy) return
    const before = editing.value
    const next = { ...before, roles: toggleRole(before.roles, role) }
    editing.value = next
    editSaved.value = false
    editSaved.value = await edit.run(async () => {
      editing.value = await saveEditQuantitySettings(next)
    })
    if (!editSaved.value) editing.value = before
    editShown.value++
  }

  // A reason still being typed is saved with the others.
  async function save() {
    if (!form.edited.value) return
    const next = withPendingReasons(form.edited.value, {
      shortfall: shortfallDraft.value,
      release: releaseDraft.value,
    })
    if (!(await form.save(next))) return
    shortfallDraft.value = ''
    releaseDraft.value = ''
  }

  /** Loads the settings and, alongside, who may edit positions. */
  function load(): Promise<boolean> {
    return form.load(loadEditing())
  }

  return reactive({
    edit,
    settings: form.edited,
    loading: form.loading,
    saving: form.saving,
    saved: form.saved,
    messages: form.messages,
    shortfallDraft,
    releaseDraft,
    editing,
    editSaved,
    editLoadError,
    editShown,
    reload: () => form.load(),
    load,
    toggleEditing,
    save,
  })
}
