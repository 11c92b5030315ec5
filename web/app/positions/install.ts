// Puts position edits into the workplace.
import PositionEditor from '../../views/positions/PositionEditor.vue'
import { configureWorkplace } from '../workplace/hooks'
import { documentEditAccess } from './documentAccess'

export function installPositionEdits(): void {
  configureWorkplace({
    // Offline the button still shows; its actions are disabled with a hint.
    positionEditVisible: (session) => documentEditAccess(session.document, false).visible,
    positionEditor: PositionEditor,
  })
}
