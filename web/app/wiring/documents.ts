// Plugs the document records, roles and stages into sign-in.
import { configureAuthCollaborators } from '../auth/collaborators'
import { writeAccountMode } from '../documents/accountMode'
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
}
