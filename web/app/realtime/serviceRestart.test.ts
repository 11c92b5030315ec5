// @vitest-environment node
// The service ends the connection itself: a graceful shutdown and restart on
// the same address, or a connection it drops while staying up. The client
// library does not come back by itself then; the page must.
import { randomBytes } from 'node:crypto'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { connectSocket, getServiceSocket } from './connection'
import { configureRealtime } from './hooks'
import { useSocketStore } from './socketStore'
import { freshState, startService, waitFor, type StandInService } from '../../test-support/standIn'

const secret = randomBytes(32)
let service: StandInService
let token: string

beforeEach(async () => {
  freshState()
  service = await startService({ secret })
  token = service.issueToken({ sub: 'device-1' })
  configureRealtime({ serviceUrl: service.url, authDeviceToken: () => token })
  connectSocket()
  await waitFor(() => useSocketStore().isConnected, 'connection')
})
afterEach(async () => {
  freshState()
  await service.close()
})

const restarted = async (): Promise<StandInService> => {
  const { port } = service
  await service.close()
  return startService({ port, secret })
}

describe('a connection the service ended', () => {
  it.each<[string, boolean]>([
    ['shut down and started again on the same port', true],
    ['dropped by a service that stays up', false],
  ])('comes back by itself when the service was %s', async (_what, restart) => {
    const store = useSocketStore()
    const before = service.handshakes().length
    service.endConnections()
    await waitFor(() => !store.isConnected, 'the end of the connection')
    if (restart) service = await restarted()
    const after = restart ? 0 : before
    await waitFor(
      () => service.handshakes().length > after && store.isConnected,
      'the connection back',
      30000,
    )
    expect(service.handshakes().at(-1)).toMatchObject({ sub: 'device-1', refused: null })
  })

  it.each<[string, () => Promise<void>]>([
    [
      'the service restarted',
      async () => {
        service = await restarted()
      },
    ],
    // Only the transport goes: the client library would come back by itself.
    ['only the transport closed', async () => service.disconnect()],
  ])('does not come back with a token the service revoked when %s', async (_what, end) => {
    // The sign-out that follows the revocation is still on its way (a slow
    // credentials store) when the connection ends.
    configureRealtime({ deleteDeviceCredentials: () => new Promise<void>(() => {}) })
    const revoked = getServiceSocket()
    const handled = new Promise((resolve) => revoked.onCommand('tsdForceLogout.push', resolve))
    service.push('tsdForceLogout.push', {})
    await handled
    const first = service
    const before = service.handshakes().length
    await end()
    await waitFor(() => !useSocketStore().isConnected, 'the end of the connection')
    // Longer than the first two tries of the growing pause.
    await new Promise((resolve) => setTimeout(resolve, 3500))
    expect(service.handshakes().slice(service === first ? before : 0)).toEqual([])
  })
})
