// Plugs the document records, roles and stages into sign-in.
import { configureAuthCollaborators } from '../auth/collaborators'
import { writeAccountMode } from '../documents/accountMode'
import { dropRolesSettingsCopy, useRolesStore } from '../documents/rolesStore'
import { onStorageFull } from '../storage/roomMaking'

export function installDocuments(): void {
  onStorageFull(dropRolesSettingsCopy)
  configureAuthCollaborators({
    resetRoles: () => useRolesStore().reset(),
    applyRoleAnswer: (answer) => useRolesStore().applyIdentification(answer),
    loadRolesSettings: async () => {
      await useRolesStore().loadRolesSettings()
    },
    storeAccountMode: (moysklad) => writeAccountMode({ moysklad: moysklad !== false }),
  })
}
