// Offers position edits in the workplace.
import { configureWorkplace } from '../workplace/hooks'
import { documentEditAccess } from '../positions/documentAccess'

export function installPositionEdits(): void {
  configureWorkplace({
    // Offline the button still shows; its actions are disabled with a hint.
    positionEditVisible: (session) => documentEditAccess(session.document, false).visible,
  })
}
