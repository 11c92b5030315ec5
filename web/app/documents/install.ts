// Plugs the document records, roles and stages into sign-in, the start
// menu and the reading of contents.
import { configureAuthCollaborators } from '../auth/collaborators'
import { configureFrameServices } from '../frame/services'
import { writeAccountMode } from './accountMode'
import { configureContents } from './contentsHooks'
import { useDocumentStore } from './documentStore'
import { isStage, readPerson, type DocumentPosition } from './records'
import { isRole } from './roles'
import { useRolesStore } from './rolesStore'

export function installDocuments(): void {
  configureAuthCollaborators({
    resetRoles: () => useRolesStore().reset(),
    applyRoleAnswer: (answer) => useRolesStore().applyIdentification(answer),
    loadRolesSettings: async () => {
      await useRolesStore().loadRolesSettings()
    },
    storeAccountMode: (moysklad) => writeAccountMode({ moysklad: moysklad !== false }),
  })
  configureFrameServices({
    openDocumentCount: (type) =>
      useDocumentStore().documents.filter((d) => d.type === type && d.status !== 'completed').length,
    selectDocumentType: (type) => {
      useDocumentStore().selectedType = type
    },
    menuRoles: () => {
      const { enabled, isAdmin, roles, activeRole } = useRolesStore().state
      return { enabled, isAdmin, roles: [...roles], activeRole }
    },
    selectRoles: (roles) => useRolesStore().chooseRoles(roles.filter(isRole)),
    switchRole: async (role) => {
      if (isRole(role)) await useRolesStore().switchRole(role)
    },
  })
  configureContents({
    updateCurrentDocument: (documentId, patch) => {
      const open = useDocumentStore().currentDocument
      if (!open || open.id !== documentId || !isStage(patch.stage)) return
      open.stage = patch.stage
      const collector = readPerson(patch.collector)
      if (collector) open.collector = collector
      const checker = readPerson(patch.checker)
      if (checker) open.checker = checker
      if (typeof patch.startedAt === 'string') open.startedAt = patch.startedAt
    },
    setCurrentPositions: (documentId, positions) =>
      useDocumentStore().setCurrentPositions(documentId, positions as DocumentPosition[]),
  })
}
