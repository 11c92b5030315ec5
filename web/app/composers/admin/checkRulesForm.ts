// The form of the two account screens that edit the check rules: both edit
// the rules read out of the flat settings and write them back into them.
import { computed } from 'vue'
import {
  appSettingsErrorText,
  loadAppSettings,
  saveAppSettings,
  type AppSettingsAnswer,
} from '../../admin/appSettings'
import { checkRulesFromSettings, type CheckRules } from '../../admin/checkRules'
import { isCheckRulesDirty, mergeCheckRules } from '../../admin/mergeCheckRules'
import { useSettingsForm } from './settingsForm'

export function useCheckRulesForm(load: () => Promise<AppSettingsAnswer> = loadAppSettings) {
  const form = useSettingsForm({
    load,
    edit: (answer): CheckRules => checkRulesFromSettings(answer.settings),
    save: (rules, answer) => saveAppSettings(mergeCheckRules(rules, answer.settings)),
    errorText: appSettingsErrorText,
    isDirty: (rules, answer) => isCheckRulesDirty(rules, answer.settings),
  })
  return { ...form, msConnected: computed(() => form.loaded.value?.msConnected ?? false) }
}
