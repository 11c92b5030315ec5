// The connection-bound services and start-up chores of modules that join the
// application later (withdrawal, signing, Ozon, print jobs, place of
// activity, send queue, caches, demo mode). Each registers its operations
// here; until then the frame simply has nothing to start for it.
import type { Component } from 'vue'
import { choreList, hookRegistry } from '../hooks/registry'
import { command } from '../realtime'

export interface SendQueueOutcome {
  sent: number
  failed: number
}

/** The menu's view of the roles state. */
export interface MenuRoles {
  enabled: boolean
  isAdmin: boolean
  /** Roles assigned to the worker ("collector", "checker"). */
  roles: string[]
  activeRole: string | null
}

export interface FrameServices {
  /** Starts demo mode; null while the application has no demo mode. */
  startDemoMode: (() => Promise<void>) | null
  endDemoMode(): void
  /** Documents of a type not completed, as the document store holds them. */
  openDocumentCount(type: string): number
  selectDocumentType(type: string): void
  menuRoles(): MenuRoles
  selectRoles(roles: string[]): Promise<void>
  switchRole(role: string): Promise<void>
  installWithdrawalListeners(): void
  /** The withdrawal question over every screen. */
  withdrawalDialog: Component | null
  startSigningAgent(): void
  stopSigningAgent(): void
  startOzon(): void
  stopOzon(): void
  startPrintJobs(): void
  stopPrintJobs(): void
  syncFias(): void
  sendQueueSize(): number
  flushSendQueue(): Promise<SendQueueOutcome>
}

const defaults: FrameServices = {
  startDemoMode: null,
  endDemoMode: () => {},
  openDocumentCount: () => 0,
  selectDocumentType: () => {},
  menuRoles: () => ({ enabled: false, isAdmin: false, roles: [], activeRole: null }),
  selectRoles: async (roles) => {
    await command('roleSelect', { roles })
  },
  switchRole: async (role) => {
    await command('roleSwitch', { role })
  },
  installWithdrawalListeners: () => {},
  withdrawalDialog: null,
  startSigningAgent: () => {},
  stopSigningAgent: () => {},
  startOzon: () => {},
  stopOzon: () => {},
  startPrintJobs: () => {},
  stopPrintJobs: () => {},
  syncFias: () => {},
  sendQueueSize: () => 0,
  flushSendQueue: async () => ({ sent: 0, failed: 0 }),
}

const registry = hookRegistry('frame services', defaults)

export const frameServices = registry.hooks
export const configureFrameServices = registry.configure

/** Drop stale unfinished scans, stale mark history and stale cache entries. */
export const staleDataPurges = choreList()
