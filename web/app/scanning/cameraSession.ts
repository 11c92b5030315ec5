// One opening of the camera: which stream to ask for and in what order,
// replacing a front camera, attaching the decoder, switching cameras and
// the torch. Every wait has a limit, and a stream or decoder that arrives
// after its limit, or after the session was closed, is stopped at once so
// the camera light never stays on behind the worker's back.
import {
  ATTACH_WAIT_MS,
  CameraFailure,
  FIRST_OPEN_WAIT_MS,
  OPEN_WAIT_MS,
  PREFERRED_VIDEO,
  isFrontFacing,
  isNotFound,
  isPermissionError,
  labelNamesRear,
  needsPreferredResolution,
  nextCamera,
  noCameraError,
  type CameraInfo,
} from './cameraRules'

export interface MediaAccess {
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>
  enumerateDevices(): Promise<MediaDeviceInfo[]>
}

export interface DecoderControls {
  stop(): void
}

/** Decodes continuously from a stream shown in a video element; texts go to onText. */
export interface Decoder {
  decodeFromStream(
    stream: MediaStream,
    video: HTMLVideoElement,
    onText: (text: string | null) => void,
  ): Promise<DecoderControls>
}

const DEVICE_KEY = 'vn_camera_device'

/** Thrown inside a session that was closed while it waited. */
class SessionClosed extends Error {}

export function isSessionClosed(e: unknown): boolean {
  return e instanceof SessionClosed
}

function stopStream(stream: MediaStream | null) {
  stream?.getTracks().forEach((track) => track.stop())
}

function rememberedDevice(): string | null {
  try {
    return localStorage.getItem(DEVICE_KEY)
  } catch {
    return null
  }
}

function rememberDevice(deviceId: string | null) {
  try {
    if (deviceId) localStorage.setItem(DEVICE_KEY, deviceId)
    else localStorage.removeItem(DEVICE_KEY)
  } catch {
    // The choice is a convenience; the next start finds a camera without it.
  }
}

type VideoAsk = MediaTrackConstraints | true

export class CameraSession {
  stream: MediaStream | null = null
  cameras: CameraInfo[] = []
  front = false
  torchSupported = false
  torchOn = false
  private controls: DecoderControls | null = null
  private video: HTMLVideoElement | null = null
  private closed = false

  constructor(
    private readonly media: MediaAccess,
    private readonly decoder: Decoder,
  ) {}

  /**
   * Waits for a promise at most ms; what it yields too late (or after
   * close) is handed to dispose instead of being lost.
   */
  private within<T>(promise: Promise<T>, ms: number, dispose: (late: T) => void, onTimeout: () => Error) {
    return new Promise<T>((resolve, reject) => {
      let over = false
      const timer = setTimeout(() => {
        over = true
        reject(onTimeout())
      }, ms)
      promise.then(
        (value) => {
          clearTimeout(timer)
          if (over || this.closed) {
            dispose(value)
            if (!over) reject(new SessionClosed())
          } else resolve(value)
        },
        (error: unknown) => {
          clearTimeout(timer)
          if (!over) reject(this.closed ? new SessionClosed() : error)
        },
      )
    })
  }

  private openStream(video: VideoAsk, ms: number): Promise<MediaStream> {
    return this.within(
      this.media.getUserMedia({ video, audio: false }),
      ms,
      stopStream,
      () => new CameraFailure('timeout'),
    )
  }

  private get track(): MediaStreamTrack | undefined {
    return this.stream?.getVideoTracks()[0]
  }

  private get currentDeviceId(): string | undefined {
    return this.track?.getSettings().deviceId
  }

  /** Opens a stream, trying the remembered camera, then the rear one, then any. */
  async open(): Promise<void> {
    const remembered = rememberedDevice()
    const tries: VideoAsk[] = [
      ...(remembered ? [{ deviceId: { exact: remembered }, ...PREFERRED_VIDEO }] : []),
      { facingMode: { ideal: 'environment' }, ...PREFERRED_VIDEO },
      { facingMode: { ideal: 'environment' } },
      true,
    ]
    let lastError: unknown
    for (const [i, video] of tries.entries()) {
      try {
        this.stream = await this.openStream(video, i === 0 ? FIRST_OPEN_WAIT_MS : OPEN_WAIT_MS)
        break
      } catch (e) {
        if (isSessionClosed(e) || isPermissionError(e)) throw e
        lastError = e
      }
    }
    if (!this.stream) {
      // A refusal of the engine's own (not a timeout) on a machine without any camera.
      const engine = !(lastError instanceof CameraFailure) && !isNotFound(lastError)
      throw engine && (await this.hasNoCamera()) ? noCameraError() : lastError
    }
    await this.readCameras()
    if (this.front) await this.replaceFrontCamera()
    await this.preferResolution()
  }

  private async hasNoCamera(): Promise<boolean> {
    try {
      return !(await this.media.enumerateDevices()).some((d) => d.kind === 'videoinput')
    } catch {
      return false
    }
  }

  private async readCameras() {
    const track = this.track
    const settings = track?.getSettings() ?? {}
    const devices = await this.media.enumerateDevices()
    if (this.closed) throw new SessionClosed()
    this.cameras = devices
      .filter((d) => d.kind === 'videoinput')
      .map((d) => ({ deviceId: d.deviceId, label: d.label }))
    const label = track?.label || this.cameras.find((c) => c.deviceId === settings.deviceId)?.label || ''
    this.front = isFrontFacing(settings.facingMode, label)
  }

  /** A scanner needs the rear camera; the front one is given up for it. */
  private async replaceFrontCamera() {
    const frontId = this.currentDeviceId
    stopStream(this.stream)
    this.stream = null
    const rear = this.cameras.find((c) => labelNamesRear(c.label) && c.deviceId !== frontId)
    const tries: VideoAsk[] = [
      { facingMode: { exact: 'environment' }, ...PREFERRED_VIDEO },
      ...(rear ? [{ deviceId: { exact: rear.deviceId }, ...PREFERRED_VIDEO }] : []),
      true,
    ]
    for (const video of tries) {
      try {
        this.stream = await this.openStream(video, OPEN_WAIT_MS)
        break
      } catch (e) {
        if (isSessionClosed(e)) throw e
      }
    }
    if (!this.stream) throw new CameraFailure('lost')
    await this.readCameras()
  }

  private async preferResolution() {
    const track = this.track
    if (!track || !needsPreferredResolution(track.getSettings().width)) return
    try {
      await track.applyConstraints(PREFERRED_VIDEO)
    } catch (e) {
      console.log('[camera] 1920x1080 не принято, остаётся разрешение по умолчанию:', e)
    }
  }

  /** Starts decoding into the video element; the decoder must attach within its wait. */
  async attach(video: HTMLVideoElement, onText: (text: string | null) => void): Promise<void> {
    if (!this.stream) throw new CameraFailure('lost')
    this.video = video
    this.controls = await this.within(
      this.decoder.decodeFromStream(this.stream, video, onText),
      ATTACH_WAIT_MS,
      (late) => {
        video.srcObject = null
        late.stop()
      },
      () => new CameraFailure('attach'),
    )
    const capabilities = this.track?.getCapabilities?.() as { torch?: boolean } | undefined
    this.torchSupported = !!capabilities?.torch
    this.torchOn = false
  }

  /** Opens the next camera of the list and remembers it for the next start. */
  async switchCamera(video: HTMLVideoElement, onText: (text: string | null) => void): Promise<void> {
    const next = nextCamera(this.cameras, this.currentDeviceId)
    if (!next) return
    const torchWasOn = this.torchOn
    this.stopDecoding()
    try {
      this.stream = await this.openStream(
        { deviceId: { exact: next.deviceId }, ...PREFERRED_VIDEO },
        OPEN_WAIT_MS,
      )
      rememberDevice(next.deviceId)
      await this.readCameras()
      await this.preferResolution()
      await this.attach(video, onText)
      if (torchWasOn && this.torchSupported) await this.setTorch(true)
    } catch (e) {
      if (!isSessionClosed(e)) rememberDevice(null)
      this.stopDecoding()
      throw e
    }
  }

  /** Asks for the opposite torch state; a track that throws has no usable torch. */
  async toggleTorch(): Promise<void> {
    await this.setTorch(!this.torchOn)
  }

  private async setTorch(on: boolean) {
    const track = this.track
    if (!track) return
    try {
      await track.applyConstraints({ advanced: [{ torch: on } as MediaTrackConstraintSet] })
      const reported = (track.getSettings() as { torch?: boolean }).torch
      this.torchOn = reported === undefined ? on : reported
    } catch {
      this.torchSupported = false
      this.torchOn = false
    }
  }

  private stopDecoding() {
    // WebKitGTK's web process can deadlock when a track ends under a video
    // element still playing it (its player takes a lock the frame thread
    // holds while waiting for the main thread), so the picture lets go of
    // the stream before the decoder or this session stops its tracks.
    if (this.video) this.video.srcObject = null
    this.video = null
    this.controls?.stop()
    this.controls = null
    stopStream(this.stream)
    this.stream = null
  }

  /** Stops decoding and the stream; whatever is still on its way is stopped when it arrives. */
  close(): void {
    this.closed = true
    this.stopDecoding()
  }
}
