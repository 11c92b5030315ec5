// The computer the page runs on. Platform and architecture are placed in the
// page by the shell before it runs, so reading them needs no call; outside
// the shell they are empty.
import { invoke } from './invoke'

type OsGlobals = { __VARNOKET_OS__?: { platform?: string; arch?: string } }

function placed(): { platform?: string; arch?: string } {
  return (globalThis as OsGlobals).__VARNOKET_OS__ ?? {}
}

export function platform(): string {
  return placed().platform ?? ''
}

export function arch(): string {
  return placed().arch ?? ''
}

/** The computer's host name as the system gives it. */
export function hostname(): Promise<string> {
  return invoke<string>('plugin:os|hostname')
}
