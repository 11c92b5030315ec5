// Plugs demo mode into the activation screen and the menu; the requests of
// every screen are answered at the realtime seam.
import { configureFrameServices } from '../frame/services'
import { useDemoStore } from '../demo/demoStore'
import { endDemo, startDemo } from '../demo/demoSession'

export function installDemo(): void {
  const isDemo = () => useDemoStore().isDemo
  configureFrameServices({ isDemoMode: isDemo, startDemoMode: startDemo, endDemoMode: endDemo })
}
