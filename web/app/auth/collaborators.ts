// What identification and sign-in hand on to modules of other areas (roles,
// marking checks, the account mode, the assortment copy). Those modules
// register themselves at start-up; until then nothing is handed on.
import { hookRegistry } from '../hooks/registry'

export interface RoleStateSummary {
  /** The account works with roles. */
  enabled: boolean
}

export interface AuthCollaborators {
  /** Roles state and roles settings back to their defaults. */
  resetRoles(): void
  /** Builds the roles state from an identification answer and returns it. */
  applyRoleAnswer(answer: Record<string, unknown>): RoleStateSummary
  loadRolesSettings(): Promise<void>
  setMarkCheckOnScan(enabled: boolean): void
  /** Stores the account mode; moysklad is the answer's field as received. */
  storeAccountMode(moysklad: unknown): void
  prepareAssortment(options: { allowed: boolean; scope: unknown }): void
}

const defaults: AuthCollaborators = {
  resetRoles: () => {},
  applyRoleAnswer: () => ({ enabled: false }),
  loadRolesSettings: async () => {},
  setMarkCheckOnScan: () => {},
  storeAccountMode: () => {},
  prepareAssortment: () => {},
}

const registry = hookRegistry('auth collaborators', defaults)

export const collaborators = registry.hooks
export const configureAuthCollaborators = registry.configure
export const resetAuthCollaborators = registry.reset
