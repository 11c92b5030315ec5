import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { deleteDeviceCredentials, forgetCredentialsFile, loadDeviceJwt, saveDeviceJwt } from './credentials'
import { FALLBACK_DEVICE_ID, forgetDeviceIdentity, getComputerName, getOrCreateDeviceId } from './deviceId'
import {
  enterShell,
  leaveShell,
  memoryFiles,
  resetMemoryFiles,
  storeEvents,
} from '../../test-support/hostFakes'

const os = vi.hoisted(() => ({ answers: [] as Array<string | Error> }))
vi.mock('../shell/store', async () => (await import('../../test-support/hostFakes')).fakeShellStore)
vi.mock('../shell/os', () => ({
  hostname: async () => {
    const next = os.answers.shift()
    if (next instanceof Error) throw next
    return next ?? ''
  },
}))

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/

beforeEach(() => {
  resetMemoryFiles()
  forgetDeviceIdentity()
  forgetCredentialsFile()
  localStorage.clear()
  enterShell()
})
afterEach(() => {
  leaveShell()
  vi.restoreAllMocks()
})

describe('device id', () => {
  it('is created once in ".device.dat", saved, and read back by the next page', async () => {
    const id = await getOrCreateDeviceId()
    expect(id).toMatch(UUID)
    expect(memoryFiles.get('.device.dat')?.get('vn_device_id')).toBe(id)
    expect(storeEvents.saves).toBe(1)
    forgetDeviceIdentity()
    expect(await getOrCreateDeviceId()).toBe(id)
    expect(storeEvents.saves).toBe(1)
  })

  it('falls back to the fixed id, unstored, when the store fails', async () => {
    storeEvents.failing = true
    expect(await getOrCreateDeviceId()).toBe(FALLBACK_DEVICE_ID)
    expect(memoryFiles.size).toBe(0)
  })

  it('lives in local storage in a browser', async () => {
    leaveShell()
    const id = await getOrCreateDeviceId()
    expect(localStorage.getItem('vn_device_id')).toBe(id)
    expect(memoryFiles.size).toBe(0)
  })
})

describe('credentials file', () => {
  it('saves after every write and delete inside the host', async () => {
    await saveDeviceJwt('jwt-1')
    expect(memoryFiles.get('credentials.dat')?.get('device_jwt')).toBe('jwt-1')
    expect(await loadDeviceJwt()).toBe('jwt-1')
    await deleteDeviceCredentials()
    expect(await loadDeviceJwt()).toBeNull()
    expect(storeEvents.saves).toBe(3)
  })

  it('reads a value of the wrong type, or a failing store, as none', async () => {
    memoryFiles.set('credentials.dat', new Map([['device_jwt', 5]]))
    expect(await loadDeviceJwt()).toBeNull()
    forgetCredentialsFile()
    storeEvents.failing = true
    expect(await loadDeviceJwt()).toBeNull()
    await expect(deleteDeviceCredentials()).resolves.toBeUndefined()
  })
})

describe('getComputerName', () => {
  it('trims and keeps the first name, and tries again after a failure', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    os.answers = [new Error('refused'), '   ', '  склад-1 \n', 'other']
    expect(await getComputerName()).toBeNull()
    expect(warn).toHaveBeenCalledWith('[печать по команде] имя компьютера не получено:', expect.any(Error))
    expect(await getComputerName()).toBeNull()
    expect(await getComputerName()).toBe('склад-1')
    expect(await getComputerName()).toBe('склад-1')
  })

  it('gives none outside the host', async () => {
    leaveShell()
    os.answers = ['host']
    expect(await getComputerName()).toBeNull()
  })
})
