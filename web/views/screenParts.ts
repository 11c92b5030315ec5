// The screens' parts that other screens show through hooks: the finish
// panel and the position editor in the workplace, the Ozon bar and card
// mark, the scenario run after a finish and the withdrawal question over
// every screen. The application's parts own the rest of those hooks.
import { configureFinishing } from '../app/finishing/hooks'
import { configureFrameServices } from '../app/frame/services'
import { configureLists } from '../app/lists/hooks'
import { configureWorkplace } from '../app/workplace/hooks'
import FinishPanel from './finishing/FinishPanel.vue'
import OzonCardMark from './marketplaces/OzonCardMark.vue'
import OzonWorkBar from './marketplaces/OzonWorkBar.vue'
import WithdrawAskDialog from './marking/WithdrawAskDialog.vue'
import PositionEditor from './positions/PositionEditor.vue'
import ScenarioRunDialog from './scenarios/ScenarioRunDialog.vue'

export function installScreenParts(): void {
  configureWorkplace({ panel: FinishPanel, positionEditor: PositionEditor, bar: OzonWorkBar })
  configureLists({ cardMark: OzonCardMark })
  configureFinishing({ afterFinish: ScenarioRunDialog })
  configureFrameServices({ withdrawalDialog: WithdrawAskDialog })
}
