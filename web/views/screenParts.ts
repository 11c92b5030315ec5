// The screens' parts that other screens show through hooks: the Ozon card
// mark in the document list and the scenario run after a finish. The
// application's parts own the rest of those hooks.
import { configureFinishing } from '../app/finishing/hooks'
import { configureLists } from '../app/lists/hooks'
import OzonCardMark from './marketplaces/OzonCardMark.vue'
import ScenarioRunDialog from './scenarios/ScenarioRunDialog.vue'

export function installScreenParts(): void {
  configureLists({ cardMark: OzonCardMark })
  configureFinishing({ afterFinish: ScenarioRunDialog })
}
