import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { CameraFailure, PREFERRED_VIDEO } from './cameraRules'
import { CameraSession, isSessionClosed, type Decoder, type MediaAccess } from './cameraSession'

class FakeTrack {
  readyState = 'live'
  applied: unknown[] = []
  failApply = false
  constructor(
    public settings: MediaTrackSettings & { torch?: boolean },
    public label = '',
    public capabilities: Record<string, unknown> = {},
  ) {}
  stop() {
    this.readyState = 'ended'
  }
  getSettings() {
    return this.settings
  }
  getCapabilities() {
    return this.capabilities
  }
  async applyConstraints(c: unknown) {
    this.applied.push(c)
    if (this.failApply) throw new Error('OverconstrainedError')
  }
}

function streamOf(track: FakeTrack): MediaStream {
  return { getTracks: () => [track], getVideoTracks: () => [track] } as unknown as MediaStream
}

function named(name: string, message = name): Error {
  return Object.assign(new Error(message), { name })
}

type Answer = () => Promise<MediaStream>
const never: Answer = () => new Promise(() => {})

/** A camera bus answering each getUserMedia from a script, in order. */
function fakeMedia(answers: Answer[], devices: { deviceId: string; label: string }[] = []) {
  const asked: unknown[] = []
  const media: MediaAccess = {
    getUserMedia: (c) => {
      asked.push(c.video)
      const answer = answers.shift()
      return answer ? answer() : Promise.reject(named('NotFoundError'))
    },
    enumerateDevices: async () =>
      devices.map((d) => ({ ...d, kind: 'videoinput', groupId: '', toJSON: () => d }) as MediaDeviceInfo),
  }
  return { media, asked }
}

function fakeDecoder(attach: () => Promise<{ stop(): void }> = async () => ({ stop: vi.fn() })): Decoder {
  return { decodeFromStream: () => attach() }
}

const rear = () =>
  new FakeTrack({ deviceId: 'rear', facingMode: 'environment', width: 1920 }, 'Задняя камера')
const wide = { ...PREFERRED_VIDEO }
const video = {} as HTMLVideoElement

beforeEach(() => {
  vi.useFakeTimers()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  localStorage.clear()
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('opening the stream', () => {
  it('tries the remembered camera 30 s, then the rear one; a stream arriving late is stopped', async () => {
    localStorage.setItem('vn_camera_device', 'usb-1')
    const late = new FakeTrack({ deviceId: 'usb-1', width: 1920 })
    let deliverLate: (s: MediaStream) => void = () => {}
    const track = rear()
    const { media, asked } = fakeMedia([
      () => new Promise((resolve) => (deliverLate = resolve)),
      () => Promise.reject(named('OverconstrainedError')),
      async () => streamOf(track),
    ])
    const session = new CameraSession(media, fakeDecoder())
    const opened = session.open()
    await vi.advanceTimersByTimeAsync(29999)
    expect(asked).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1)
    await opened
    expect(asked).toEqual([
      { deviceId: { exact: 'usb-1' }, ...wide },
      { facingMode: { ideal: 'environment' }, ...wide },
      { facingMode: { ideal: 'environment' } },
    ])
    expect(session.stream?.getVideoTracks()[0]).toBe(track)
    deliverLate(streamOf(late))
    await vi.advanceTimersByTimeAsync(0)
    expect(late.readyState).toBe('ended')
  })

  it('without a remembered camera: rear 30 s, then each further try 10 s, then the timeout text', async () => {
    const { media, asked } = fakeMedia([never, never, never, never])
    const session = new CameraSession(media, fakeDecoder())
    const opened = session.open().catch((e: unknown) => e)
    await vi.advanceTimersByTimeAsync(30000)
    expect(asked).toHaveLength(2)
    await vi.advanceTimersByTimeAsync(10000)
    expect(asked).toEqual([
      { facingMode: { ideal: 'environment' }, ...wide },
      { facingMode: { ideal: 'environment' } },
      true,
    ])
    await vi.advanceTimersByTimeAsync(10000)
    expect(await opened).toEqual(new CameraFailure('timeout'))
  })

  it.each([
    ['NotAllowedError', named('NotAllowedError')],
    ['SecurityError', named('SecurityError')],
    ['a message naming the permission', named('Error', 'Permission denied by system')],
  ])('a permission refusal (%s) ends the tries at once', async (_name, refusal) => {
    const { media, asked } = fakeMedia([() => Promise.reject(refusal), async () => streamOf(rear())])
    await expect(new CameraSession(media, fakeDecoder()).open()).rejects.toBe(refusal)
    expect(asked).toHaveLength(1)
  })

  it('a machine without any camera is told so, whatever the engine said', async () => {
    const { media } = fakeMedia(
      Array.from({ length: 4 }, () => () => Promise.reject(named('OverconstrainedError'))),
    )
    await expect(new CameraSession(media, fakeDecoder()).open()).rejects.toMatchObject({
      name: 'NotFoundError',
    })
    const withCamera = fakeMedia(
      Array.from({ length: 4 }, () => () => Promise.reject(named('OverconstrainedError'))),
      [{ deviceId: 'rear', label: 'Задняя камера' }],
    )
    await expect(new CameraSession(withCamera.media, fakeDecoder()).open()).rejects.toMatchObject({
      name: 'OverconstrainedError',
    })
  })

  it('when every try fails the last error counts', async () => {
    const last = named('NotFoundError')
    const { media } = fakeMedia([
      () => Promise.reject(named('OverconstrainedError')),
      () => Promise.reject(named('AbortError')),
      () => Promise.reject(last),
    ])
    await expect(new CameraSession(media, fakeDecoder()).open()).rejects.toBe(last)
  })

  it('a stream that arrives after the session was closed is stopped', async () => {
    let deliver: (s: MediaStream) => void = () => {}
    const { media } = fakeMedia([() => new Promise((resolve) => (deliver = resolve))])
    const session = new CameraSession(media, fakeDecoder())
    const opened = session.open().catch((e: unknown) => e)
    session.close()
    const track = rear()
    deliver(streamOf(track))
    expect(isSessionClosed(await opened)).toBe(true)
    expect(track.readyState).toBe('ended')
  })

  it.each([
    [640, true],
    [undefined, true],
    [1920, false],
  ])('a stream %s px wide is asked for full HD again: %s', async (width, asked) => {
    const track = new FakeTrack({ deviceId: 'c', facingMode: 'environment', width })
    track.failApply = true
    const { media } = fakeMedia([async () => streamOf(track)])
    await new CameraSession(media, fakeDecoder()).open()
    expect(track.applied).toEqual(asked ? [PREFERRED_VIDEO] : [])
  })
})

describe('a front camera is replaced', () => {
  it('by the rear camera through its exact facing mode', async () => {
    const front = new FakeTrack({ deviceId: 'front', facingMode: 'user', width: 1280 })
    const back = rear()
    const { media, asked } = fakeMedia([async () => streamOf(front), async () => streamOf(back)])
    const session = new CameraSession(media, fakeDecoder())
    await session.open()
    expect(front.readyState).toBe('ended')
    expect(asked[1]).toEqual({ facingMode: { exact: 'environment' }, ...wide })
    expect(session.front).toBe(false)
  })

  it('by the camera whose label names the rear when the facing mode is unknown', async () => {
    const front = new FakeTrack({ deviceId: 'cam-a', width: 1280 }, 'Фронтальная камера')
    const back = new FakeTrack({ deviceId: 'cam-b', width: 1280 }, 'Задняя камера')
    const { media, asked } = fakeMedia(
      [
        async () => streamOf(front),
        () => Promise.reject(named('OverconstrainedError')),
        async () => streamOf(back),
      ],
      [
        { deviceId: 'cam-a', label: 'Фронтальная камера' },
        { deviceId: 'cam-b', label: 'Задняя камера' },
      ],
    )
    const session = new CameraSession(media, fakeDecoder())
    await session.open()
    expect(asked[2]).toEqual({ deviceId: { exact: 'cam-b' }, ...wide })
    expect(session.front).toBe(false)
    expect(session.cameras).toHaveLength(2)
  })

  it('and when nothing opens in its place the start fails with the lost camera', async () => {
    const front = new FakeTrack({ deviceId: 'front', facingMode: 'user' })
    const { media } = fakeMedia([async () => streamOf(front)])
    await expect(new CameraSession(media, fakeDecoder()).open()).rejects.toEqual(new CameraFailure('lost'))
  })
})

describe('decoder, switching and torch', () => {
  it('a decoder that does not attach within 10 s fails the start; attaching late it is stopped', async () => {
    let attachLate: (c: { stop(): void }) => void = () => {}
    const { media } = fakeMedia([async () => streamOf(rear())])
    const session = new CameraSession(
      media,
      fakeDecoder(() => new Promise((resolve) => (attachLate = resolve))),
    )
    await session.open()
    const attached = session.attach(video, () => {}).catch((e: unknown) => e)
    await vi.advanceTimersByTimeAsync(10000)
    expect(await attached).toEqual(new CameraFailure('attach'))
    const controls = { stop: vi.fn() }
    attachLate(controls)
    await vi.advanceTimersByTimeAsync(0)
    expect(controls.stop).toHaveBeenCalled()
  })

  it('switching opens the next camera, remembers it and turns a lit torch on again', async () => {
    const a = new FakeTrack({ deviceId: 'a', facingMode: 'environment', width: 1920 }, '', { torch: true })
    const b = new FakeTrack({ deviceId: 'b', facingMode: 'environment', width: 1920 }, '', { torch: true })
    const cams = [
      { deviceId: 'a', label: 'Камера 1' },
      { deviceId: 'b', label: 'Камера 2' },
    ]
    const { media, asked } = fakeMedia([async () => streamOf(a), async () => streamOf(b)], cams)
    const session = new CameraSession(media, fakeDecoder())
    await session.open()
    await session.attach(video, () => {})
    await session.toggleTorch()
    expect(session.torchOn).toBe(true)
    await session.switchCamera(video, () => {})
    expect(asked[1]).toEqual({ deviceId: { exact: 'b' }, ...wide })
    expect(a.readyState).toBe('ended')
    expect(localStorage.getItem('vn_camera_device')).toBe('b')
    expect(b.applied).toEqual([{ advanced: [{ torch: true }] }])
    expect(session.torchOn).toBe(true)
  })

  it.each([
    ['closing a running camera', false],
    ['a decoder attaching after the session closed', true],
  ])('%s takes the stream off the picture before any of its tracks stops', async (_name, late) => {
    const track = rear()
    const shown: unknown[] = []
    const picture = { srcObject: null } as HTMLVideoElement
    track.stop = () => {
      shown.push(picture.srcObject)
      track.readyState = 'ended'
    }
    const { media } = fakeMedia([async () => streamOf(track)])
    let attached: () => void = () => {}
    // As the real decoder does: it shows the stream, and its stop ends the stream's tracks.
    const decoder: Decoder = {
      decodeFromStream: async (stream, v) => {
        if (late) await new Promise<void>((resolve) => (attached = resolve))
        v.srcObject = stream
        return { stop: () => stream.getTracks().forEach((t) => t.stop()) }
      },
    }
    const session = new CameraSession(media, decoder)
    await session.open()
    const attaching = session.attach(picture, () => {}).catch(() => {})
    if (late) {
      session.close()
      attached()
    } else {
      await attaching
      session.close()
    }
    await attaching
    expect(shown.length).toBeGreaterThan(0)
    expect(shown.every((s) => s === null)).toBe(true)
  })

  it('a failed switch forgets the remembered camera and leaves no stream', async () => {
    localStorage.setItem('vn_camera_device', 'a')
    const a = new FakeTrack({ deviceId: 'a', facingMode: 'environment', width: 1920 })
    const cams = [
      { deviceId: 'a', label: '' },
      { deviceId: 'b', label: '' },
    ]
    const { media } = fakeMedia(
      [async () => streamOf(a), () => Promise.reject(named('NotReadableError'))],
      cams,
    )
    const session = new CameraSession(media, fakeDecoder())
    await session.open()
    await expect(session.switchCamera(video, () => {})).rejects.toThrow()
    expect(localStorage.getItem('vn_camera_device')).toBeNull()
    expect(session.stream).toBeNull()
    expect(a.readyState).toBe('ended')
  })

  it.each([
    ['reports its state', { torch: false }, false, true, false],
    ['reports nothing', {}, false, true, true],
    ['throws', {}, true, false, false],
  ])('a torch that %s', async (_name, reported, throws, supported, on) => {
    const track = new FakeTrack({ deviceId: 'a', facingMode: 'environment', width: 1920 }, '', {
      torch: true,
    })
    const { media } = fakeMedia([async () => streamOf(track)])
    const session = new CameraSession(media, fakeDecoder())
    await session.open()
    await session.attach(video, () => {})
    track.settings = { ...track.settings, ...reported }
    track.failApply = throws
    await session.toggleTorch()
    expect([session.torchSupported, session.torchOn]).toEqual([supported, on])
  })
})
