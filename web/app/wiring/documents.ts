// Plugs the document records, roles and stages into sign-in and the start
// menu.
import { configureAuthCollaborators } from '../auth/collaborators'
import { configureFrameServices } from '../frame/services'
import { writeAccountMode } from '../documents/accountMode'
import { useDocumentStore } from '../documents/documentStore'
import { isRole } from '../documents/roles'
import { useRolesStore } from '../documents/rolesStore'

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
}
