// @vitest-environment node
// The devices screen's requests against the stand-in service over a real
// Socket.IO connection: sessions, revocation and one-time activation codes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { settingsErrorText } from '../admin/appSettings'
import { memoryLocalStorage } from '../../test-support/hostFakes'
import { command } from '../realtime'
import { connectTo, standInForFile, waitFor } from '../../test-support/standIn'
import { issueDevicePin, loadDeviceSessions, loadPinEmployees, revokeDeviceSession } from './deviceRequests'

const service = await standInForFile()
beforeEach(async () => {
  vi.stubGlobal('localStorage', memoryLocalStorage())
  service.desk({ worker: { admin: true } })
  await connectTo(service)
})
afterEach(() => {
  vi.unstubAllGlobals()
})

const failure = (promise: Promise<unknown>) =>
  promise.then(
    () => 'resolved',
    (e: unknown) => settingsErrorText(e),
  )

describe('device sessions at the service', () => {
  it('lists this connection with its last exchange and the sessions the service knows, newest first', async () => {
    const now = Math.floor(Date.now() / 1000)
    service.devices({
      sessions: [{ jti: 'old', userId: 'w2', createdAt: now - 4000, name: 'Urovo DT50', printers: [{}, {}] }],
    })
    const sessions = await loadDeviceSessions()
    expect(sessions.map((s) => s.jti)).toHaveLength(2)
    expect(sessions[0]!.lastExchangeAt).toBeGreaterThanOrEqual(now)
    expect(sessions[1]).toEqual({
      jti: 'old',
      userId: 'w2',
      lastExchangeAt: now - 4000,
      name: 'Urovo DT50',
      printers: 2,
      signing: false,
    })
  })

  it('revokes a session: its device is told to log out and its token is refused from then on', async () => {
    const token = service.issueToken({ kind: 'device', jti: 'phone-1' })
    service.devices({ sessions: [{ jti: 'phone-1' }] })
    await revokeDeviceSession('phone-1')
    expect((await loadDeviceSessions()).map((s) => s.jti)).not.toContain('phone-1')
    expect(service.devicesState().sessions.find((s) => s.jti === 'phone-1')?.revoked).toBe(true)
    expect(await failure(revokeDeviceSession('nobody'))).toBe('Сессия не найдена')

    const { io } = await import('socket.io-client')
    const phone = io(service.url, { path: '/e', auth: { token }, transports: ['websocket'] })
    const refused = await new Promise<string>((resolve) =>
      phone.on('connect_error', (e) => resolve(e.message)),
    )
    phone.close()
    expect(refused).toBe('Authentication error')
  })

  it('issues a code that signs one new device in, once, as that employee', async () => {
    const employees = await loadPinEmployees()
    expect(employees.map((e) => [e.id, e.name, e.login])).toEqual([
      ['w1', 'Иван Петров', 'ivan'],
      ['w2', 'Ольга Смирнова', 'olga@example.ru'],
    ])
    const issued = await issueDevicePin('w2', 1000)
    expect(issued).toMatchObject({ employeeId: 'w2', issuedAt: 1000, ttlSec: 300 })
    expect(issued.pin).toMatch(/^\d{4}-\d{4}$/)

    const signedIn = await command('deviceAuth', { pin: issued.pin })
    expect(typeof signedIn.token).toBe('string')
    await expect(command('deviceAuth', { pin: issued.pin })).rejects.toThrow('invalid or expired pin')
    await waitFor(() => service.devicesState().sessions.some((s) => s.userId === 'w2'), 'the new session')
  })

  it('refuses a worker who is not an administrator, and counts an answer without a code as a failure', async () => {
    service.desk({ worker: { admin: false } })
    expect(await failure(loadDeviceSessions())).toBe('Только администратор аккаунта')
    service.desk({ worker: { admin: true } })
    service.script('tsdGeneratePin', [{ payload: { pin: '', expiresIn: 300 } }])
    expect(await failure(issueDevicePin('w1'))).toMatch(/^Нет ответа/)
  })
})
