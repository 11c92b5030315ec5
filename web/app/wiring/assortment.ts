// Hands the assortment copy to identification and to the workplace.
import { configureAuthCollaborators } from '../auth/collaborators'
import { configureWorkplace } from '../workplace/hooks'
import { ensureAssortmentLoaded, findLocalAssortment, prepareAssortment } from '../assortment/assortmentStore'

export function installAssortment(): void {
  configureAuthCollaborators({
    prepareAssortment: (options) => void prepareAssortment(options),
  })
  configureWorkplace({
    findLocalAssortment: async (code) => findLocalAssortment(code),
    ensureAssortmentLoaded: () => void ensureAssortmentLoaded(),
  })
}
