// Plugs demo mode into the activation screen, the menu, the rules screens and
// finishing.
import { plugDemoRules } from '../admin/demoRules'
import { configureFinishing, finishingHooks } from '../finishing/hooks'
import { configureFrameServices } from '../frame/services'
import { useDemoStore } from './demoStore'
import { endDemo, startDemo } from './demoSession'

export function installDemo(): void {
  const isDemo = () => useDemoStore().isDemo
  configureFrameServices({ isDemoMode: isDemo, startDemoMode: startDemo, endDemoMode: endDemo })
  plugDemoRules({
    appSettings: () => {
      const demo = useDemoStore()
      return { settings: demo.demoAppSettings, msConnected: demo.demoMsConnected }
    },
    replaceAppSettings: (settings) => {
      useDemoStore().demoAppSettings = settings
    },
    reference: () => useDemoStore().demoReference(),
  })
  // A demo completion withdraws nothing from circulation.
  const recordWithdrawal = finishingHooks.recordWithdrawal
  configureFinishing({
    recordWithdrawal: (document, outcome) => {
      if (!isDemo()) recordWithdrawal(document, outcome)
    },
  })
}
