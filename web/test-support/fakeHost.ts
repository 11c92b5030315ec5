// Each test of a file runs as inside the host: the page bridge answers as the
// file says, the store files and local storage start empty in memory, and
// what the program read from them before is read afresh.
import { afterEach, beforeEach, vi } from 'vitest'
import { forgetCredentialsFile } from '../app/auth/credentials'
import { forgetDeviceIdentity } from '../app/auth/deviceId'
import { forgetSettingsFile } from '../app/settings/persistence'
import { installFakeShell, removeFakeShell, type Posted } from './fakeShell'
import { memoryLocalStorage, resetMemoryFiles } from './hostFakes'

/**
 * Returns the calls the bridge got in the running test. The console's log
 * and warnings go to `log` (nowhere unless given), one line a call.
 */
export function fakeHostForEachTest(
  reply: (m: Posted) => Promise<unknown> = async () => null,
  log: (line: string) => void = () => {},
): Posted[] {
  const posted: Posted[] = []
  beforeEach(() => {
    vi.stubGlobal('localStorage', memoryLocalStorage())
    resetMemoryFiles()
    forgetSettingsFile()
    forgetCredentialsFile()
    forgetDeviceIdentity()
    posted.length = 0
    installFakeShell((m) => {
      posted.push(m)
      return reply(m)
    })
    const record = (...args: unknown[]) => log(args.map(String).join(' '))
    vi.spyOn(console, 'log').mockImplementation(record)
    vi.spyOn(console, 'warn').mockImplementation(record)
  })
  afterEach(() => {
    removeFakeShell()
    vi.unstubAllGlobals()
    vi.restoreAllMocks()
  })
  return posted
}
