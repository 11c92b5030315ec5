// The control settings as the settings screen saves them: a reason typed
// but not yet added counts as added.
import { addReason, type ControlSettings } from '../documents/controlSettings'

export function withPendingReasons(
  settings: ControlSettings,
  pending: { shortfall: string; release: string },
): ControlSettings {
  return {
    ...settings,
    shortfallReasons: addReason(settings.shortfallReasons, pending.shortfall).reasons,
    releaseReasons: addReason(settings.releaseReasons, pending.release).reasons,
  }
}
