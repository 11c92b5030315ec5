// A code refused over a question sounds and vibrates as a scan refused in the workplace.
import { vibrateError } from '../sounds/haptics'
import { playError } from '../sounds/soundEngine'
import { configureDialogs } from '../widgets/dialogHooks'

export function installDialogs(): void {
  configureDialogs({
    scanRefused: () => {
      void vibrateError()
      void playError()
    },
  })
}
