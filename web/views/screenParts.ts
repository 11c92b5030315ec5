// The screens' parts that other screens show through hooks: the Ozon card
// mark in the document list, the scenario run after a finish and the
// withdrawal question over every screen. The application's parts own the
// rest of those hooks.
import { configureFinishing } from '../app/finishing/hooks'
import { configureFrameServices } from '../app/frame/services'
import { configureLists } from '../app/lists/hooks'
import OzonCardMark from './marketplaces/OzonCardMark.vue'
import WithdrawAskDialog from './marking/WithdrawAskDialog.vue'
import ScenarioRunDialog from './scenarios/ScenarioRunDialog.vue'

export function installScreenParts(): void {
  configureLists({ cardMark: OzonCardMark })
  configureFinishing({ afterFinish: ScenarioRunDialog })
  configureFrameServices({ withdrawalDialog: WithdrawAskDialog })
}
