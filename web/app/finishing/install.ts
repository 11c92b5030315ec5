// Puts the finish button and its dialogs into the workplace.
import FinishPanel from '../../views/finishing/FinishPanel.vue'
import { configureWorkplace } from '../workplace/hooks'
import { flowRegistry } from './flowRegistry'

export function installFinishing(): void {
  configureWorkplace({
    panel: FinishPanel,
    afterCount: (session) => flowRegistry.get(session)?.autoTrigger(),
  })
}
