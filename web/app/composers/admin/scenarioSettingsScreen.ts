// The state of the scenario settings screen: the scenarios being edited per
// finishing event, the reference lists their choices come from, and the
// edits that move actions and add or remove questions.
import { computed, reactive, ref } from 'vue'
import { useSettingsForm } from './settingsForm'
import { plainCopy } from '../../shell/plainCopy'
import { screenAction } from '../shared/screenAction'
import { newQuestion } from '../../scenarios/editorChoices'
import {
  moveAction,
  type FinishQuestion,
  type ScenarioEvent,
  type ScenarioSettings,
} from '../../scenarios/model'
import {
  NO_REFERENCE_TEXT,
  hasStates,
  loadScenarioReference,
  type ScenarioReference,
} from '../../scenarios/reference'
import { validateScenarioSettings } from '../../scenarios/settingsRules'
import {
  loadScenarioSettings,
  saveScenarioSettings,
  scenarioSettingsErrorText,
} from '../../scenarios/settingsStore'

export function useScenarioSettingsScreen() {
  const form = useSettingsForm({
    load: loadScenarioSettings,
    edit: (loaded: ScenarioSettings) => plainCopy(loaded),
    save: (next) => saveScenarioSettings(plainCopy(next)),
    errorText: scenarioSettingsErrorText,
    validate: validateScenarioSettings,
  })
  const { edited, saved } = form
  const reference = ref<ScenarioReference>({ states: {}, attributes: {}, templates: {} })
  const referenceLoad = screenAction(scenarioSettingsErrorText)

  const referenceNote = computed(() =>
    referenceLoad.error ? referenceLoad.error : hasStates(reference.value) ? '' : NO_REFERENCE_TEXT,
  )

  async function fetchReference(force: boolean) {
    await referenceLoad.run(async () => {
      reference.value = await loadScenarioReference(force)
    })
  }

  async function load() {
    if (await form.load()) await fetchReference(false)
  }

  function move(event: ScenarioEvent, index: number, by: -1 | 1) {
    if (!edited.value) return
    edited.value.events[event] = moveAction(edited.value.events[event], index, by)
    saved.value = false
  }

  function addQuestion(event: ScenarioEvent, type: FinishQuestion['type']) {
    if (!edited.value) return
    const questions = edited.value.ask[event]
    edited.value.ask[event] = [...questions, newQuestion(type, questions)]
    saved.value = false
  }

  function removeQuestion(event: ScenarioEvent, index: number) {
    if (!edited.value) return
    edited.value.ask[event] = edited.value.ask[event].filter((_, i) => i !== index)
    saved.value = false
  }

  return reactive({
    referenceLoad,
    edited,
    loading: form.loading,
    saving: form.saving,
    saved,
    messages: form.messages,
    reference,
    referenceNote,
    load,
    save: () => form.save(),
    fetchReference,
    move,
    addQuestion,
    removeQuestion,
  })
}
