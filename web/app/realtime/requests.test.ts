// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { connectSocket, getServiceSocket } from './connection'
import { RefusalError, TIMEOUT } from './errors'
import { configureRealtime } from './hooks'
import { command, deauthorizeDevice, onPush, sendMessage } from './requests'
import { useSocketStore } from './socketStore'
import { connectTo, roundTrip, standInForFile, waitFor } from '../../test-support/standIn'

const service = await standInForFile()

describe('envelope and connection', () => {
  it('sends {c, p, r: 4} on event "a" over path /e and resolves with the reply payload', async () => {
    await connectTo(service)
    service.script('documentStart', [{ payload: { stage: 'collecting' } }])
    const reply = await command('documentStart', { documentId: 'd-1', type: 'customerorder' })
    expect(reply).toEqual({ stage: 'collecting' })
    expect(service.received()).toEqual([
      { c: 'documentStart', p: { documentId: 'd-1', type: 'customerorder' }, r: 4 },
    ])
  })

  it('starts on polling and carries requests after the upgrade to websocket', async () => {
    await connectTo(service)
    const engine = getServiceSocket().socket.io.engine
    await waitFor(() => engine.transport.name === 'websocket', 'upgrade')
    expect(service.handshakes().map((h) => h.transport)).toEqual(['polling'])
    await expect(command('employeeList')).resolves.toHaveProperty('items')
  })

  it('presents the device token in the handshake', async () => {
    await connectTo(service)
    expect(service.handshakes()).toMatchObject([{ kind: 'device', sub: expect.any(String), refused: null }])
  })
})

describe('reply matching by name', () => {
  it('waits for the irregular reply names', async () => {
    await connectTo(service)
    service.script('workerAuth', [{ payload: { worker: 'w' } }])
    await expect(command('workerAuth', { method: 'pin', code: '1234' })).resolves.toEqual({
      worker: 'w',
    })
    service.script('refreshDeviceJwt', [{ payload: { error: 'нет' } }])
    await expect(command('refreshDeviceJwt')).rejects.toThrow('нет')
  })

  it('ignores replies of other names', async () => {
    await connectTo(service)
    service.script('roleSwitch', [{ payload: { role: 'x' }, replyName: 'roleSelect.result' }])
    const waiting = command('roleSwitch', { role: 'checker' }, 60000)
    await waitFor(() => service.received().length === 1, 'request')
    await roundTrip(service)
    service.push('roleSwitch.result', {})
    await expect(waiting).resolves.toEqual({})
  })

  it('a late reply settles nothing and does not reach the next request of that name', async () => {
    await connectTo(service)
    service.script('tsdGeneratePin', [{ drop: true }, { payload: { pin: 'second' } }])
    await expect(command('tsdGeneratePin', { employeeId: 'e' }, 50)).rejects.toThrow(TIMEOUT)
    service.push('tsdGeneratePin.result', { pin: 'late' })
    await roundTrip(service)
    await expect(command('tsdGeneratePin', { employeeId: 'e' })).resolves.toEqual({ pin: 'second' })
  })

  it('a late reply to an expired request does not settle the next request sent meanwhile', async () => {
    await connectTo(service)
    service.script('deviceAuth', [
      { payload: { error: 'Invalid PIN' }, delayMs: 150 },
      { payload: { token: 'accepted' }, delayMs: 600 },
    ])
    await expect(command('deviceAuth', { pin: '1111-1111' }, 100)).rejects.toThrow(TIMEOUT)
    // Asked before the first request's refusal arrives; answered after it.
    await expect(command('deviceAuth', { pin: '1234-5678' })).resolves.toEqual({ token: 'accepted' })
  })

  it('a request taken back before it left owes no reply, so the next one gets its own', async () => {
    const token = service.issueToken()
    configureRealtime({ serviceUrl: service.url, authDeviceToken: () => token })
    service.setOffline(true)
    connectSocket()
    await expect(command('employeeList', {}, 100)).rejects.toThrow(TIMEOUT)
    service.setOffline(false)
    await waitFor(() => useSocketStore().isConnected, 'connection')
    service.script('employeeList', [{ payload: { n: 2 } }])
    await expect(command('employeeList')).resolves.toEqual({ n: 2 })
    expect(service.received()).toEqual([{ c: 'employeeList', p: {}, r: 4 }])
  })
})

describe('payload keys', () => {
  it.each([
    [
      { documentId: 'd', type: 't', reason: '', auto: undefined },
      { documentId: 'd', type: 't' },
    ],
    [
      { documentId: 'd', type: 't', reason: '', auto: false },
      { documentId: 'd', type: 't', auto: false },
    ],
    [
      { documentId: 'd', type: 't', reason: 'брак', auto: true },
      { documentId: 'd', type: 't', reason: 'брак', auto: true },
    ],
  ])('sends optional keys only when they have a value: %j', async (values, sent) => {
    await connectTo(service)
    service.script('documentRelease', [{ payload: { stage: 'new' } }])
    await command('documentRelease', values)
    expect(service.received()[0]?.p).toEqual(sent)
  })
})

describe('refusals', () => {
  it('a request fails with RefusalError, which keeps the reply it came in', async () => {
    await connectTo(service)
    const refusal = { errorCode: 'taken', error: 'busy', collector: { name: ' Анна ' }, retryAfterSec: 5 }
    service.script('documentStart', [{ payload: refusal }])
    const failed = await command('documentStart', { documentId: 'd', type: 't' }).catch((e: unknown) => e)
    expect(failed).toBeInstanceOf(RefusalError)
    expect((failed as RefusalError).info).toMatchObject({ code: 'taken', collector: { name: ' Анна ' } })
    expect((failed as RefusalError).reply).toEqual(refusal)
  })
})

describe('an error field that is not text', () => {
  it('fails the request with a refusal whose error reads empty, so no text is made up from it', async () => {
    await connectTo(service)
    service.script('phoneCodeVerify', [{ payload: { error: { reason: 'pin', attempts: [1, 2] } } }])
    const failed = await command('phoneCodeVerify', { phone: '7', code: '1' }).catch((e: unknown) => e)
    expect(failed).toBeInstanceOf(RefusalError)
    expect((failed as RefusalError).message).toBe('refused')
    expect((failed as RefusalError).info).toMatchObject({ message: '', error: '' })
  })
})

describe('messages without reply and pushes', () => {
  it('drops a message when no connection object exists and creates none', async () => {
    sendMessage('userPinAuth', { success: true })
    await deauthorizeDevice()
    await connectTo(service)
    await roundTrip(service)
    expect(service.received()).toEqual([])
  })

  it('holds a message sent while disconnected until the object connects', async () => {
    const token = service.issueToken()
    configureRealtime({ serviceUrl: service.url, authDeviceToken: () => token })
    getServiceSocket()
    sendMessage('reportPrinters', { printers: [] })
    await waitFor(() => service.received().length === 1, 'held message')
    expect(service.received()[0]).toEqual({ c: 'reportPrinters', p: { printers: [] }, r: 4 })
  })

  it('delivers a push under both of its names to one handler', async () => {
    await connectTo(service)
    const seen: unknown[] = []
    const off = onPush('printLabel.push', (p) => seen.push(p.jobId))
    service.push('printLabel.push', { jobId: 1 })
    service.push('printLabel', { jobId: 2 })
    service.push('unknownThing.push', { jobId: 3 })
    await roundTrip(service)
    off()
    service.push('printLabel', { jobId: 4 })
    await roundTrip(service)
    expect(seen).toEqual([1, 2])
  })
})
