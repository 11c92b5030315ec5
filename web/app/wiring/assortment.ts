// Hands the assortment copy to identification.
import { configureAuthCollaborators } from '../auth/collaborators'
import { prepareAssortment } from '../assortment/assortmentStore'

export function installAssortment(): void {
  configureAuthCollaborators({
    prepareAssortment: (options) => void prepareAssortment(options),
  })
}
