// Loading and saving the account's scenario settings, and the texts for
// their failures. The settings are not kept on the device: each visit of the
// settings screen asks the service.
import { SETTINGS_ERROR_TEXTS } from '../admin/appSettings'
import { command, errorTextOf } from '../realtime'
import { plainCopy } from '../shell/plainCopy'
import type { ScenarioSettings } from './model'
import { normaliseScenarioSettings, serialiseScenarioSettings } from './settingsRules'

export async function loadScenarioSettings(): Promise<ScenarioSettings> {
  const answer = await command('accountSettingsGet', { blocks: ['scenarios'] })
  return normaliseScenarioSettings(answer.scenarios)
}

/** What the service now holds, or the saved settings marked configured when it did not say. */
export async function saveScenarioSettings(settings: ScenarioSettings): Promise<ScenarioSettings> {
  const answer = await command('accountSettingsSet', { scenarios: serialiseScenarioSettings(settings) })
  if (answer.scenarios !== null && typeof answer.scenarios === 'object')
    return normaliseScenarioSettings(answer.scenarios)
  return { ...plainCopy(settings), configured: true }
}

const REFUSALS: Readonly<Record<string, string>> = {
  forbidden: 'Менять сценарии может только администратор.',
  'ms-not-connected': 'МойСклад не подключен — списки статусов и полей получить нельзя.',
  'ms-rate-limited': 'МойСклад просит подождать. Повторите через минуту.',
}

export function scenarioSettingsErrorText(error: unknown): string {
  return errorTextOf(error, { ...SETTINGS_ERROR_TEXTS, refusals: REFUSALS })
}
