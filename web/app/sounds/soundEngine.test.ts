import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useSettingsStore } from '../settings/settingsStore'
import { chimeFrequency, playGreetingChime, playSuccess } from './soundEngine'

/** How long each loaded sound plays. */
const SOUND_S = 0.3

class FakeEngine {
  state = 'running'
  currentTime = 0
  static oscillators: number[] = []
  static sources = 0
  destination = {}
  static made = 0
  static resumed = 0
  static suspended = 0
  static decoded = 0
  constructor() {
    FakeEngine.made++
  }
  async resume() {
    FakeEngine.resumed++
  }
  async suspend() {
    FakeEngine.suspended++
  }
  async decodeAudioData() {
    FakeEngine.decoded++
    return { duration: SOUND_S }
  }
  createBufferSource() {
    FakeEngine.sources++
    return { connect: (n: unknown) => n, start() {}, buffer: null }
  }
  createGain() {
    const param = {
      value: 0,
      setValueAtTime() {},
      linearRampToValueAtTime() {},
      exponentialRampToValueAtTime() {},
    }
    return { gain: param, connect: (n: unknown) => n }
  }
  createOscillator() {
    const osc = {
      type: '',
      frequency: { value: 0 },
      connect: (n: unknown) => n,
      start() {},
      stop() {},
    }
    queueMicrotask(() => FakeEngine.oscillators.push(osc.frequency.value))
    return osc
  }
}

/** A fresh store, counters at zero, and the engine class the page will make. */
function useFakeEngine(engine: typeof FakeEngine): void {
  setActivePinia(createPinia())
  FakeEngine.oscillators = []
  FakeEngine.sources = 0
  FakeEngine.made = 0
  FakeEngine.resumed = 0
  FakeEngine.suspended = 0
  FakeEngine.decoded = 0
  vi.stubGlobal('AudioContext', engine)
  vi.stubGlobal('fetch', async () => new Response(new ArrayBuffer(4)))
}

describe('sounds', () => {
  beforeEach(() => useFakeEngine(FakeEngine))

  it('plays the chime as three tones 9 and 5 semitones below 440 Hz and at it', async () => {
    playGreetingChime()
    await Promise.resolve()
    expect(FakeEngine.oscillators.map(Math.round)).toEqual([262, 330, 440])
    expect(chimeFrequency(0)).toBe(440)
  })

  it('plays nothing, neither sound nor chime, with sound off', async () => {
    useSettingsStore().setSoundEnabled(false)
    playGreetingChime()
    await playSuccess()
    await Promise.resolve()
    expect(FakeEngine.oscillators).toEqual([])
    expect(FakeEngine.sources).toBe(0)
  })

  it('loads a sound not held yet and plays it', async () => {
    await playSuccess()
    expect(FakeEngine.sources).toBe(1)
  })
})

// A new engine waits for the worker's first key or touch.
class PausedEngine extends FakeEngine {
  override state = 'suspended'
  override async resume() {
    await super.resume()
    this.state = 'running'
  }
  override async suspend() {
    await super.suspend()
    this.state = 'suspended'
  }
}

// A fresh module each time: the engine and its sounds live for the page's life.
describe('sounds prepared before the first scan', () => {
  beforeEach(() => {
    vi.resetModules()
    useFakeEngine(PausedEngine)
  })

  it('makes the engine and loads every sound without resuming it; the scan then only resumes and plays', async () => {
    const sounds = await import('./soundEngine')
    await sounds.prepareSound()
    expect([FakeEngine.made, FakeEngine.decoded, FakeEngine.resumed]).toEqual([1, 4, 0])
    await sounds.unlockSound()
    await sounds.playSuccess()
    expect([FakeEngine.made, FakeEngine.decoded, FakeEngine.resumed, FakeEngine.sources]).toEqual([
      1, 4, 1, 1,
    ])
  })

  it('makes nothing with sound off', async () => {
    const sounds = await import('./soundEngine')
    useSettingsStore().setSoundEnabled(false)
    await sounds.prepareSound()
    expect(FakeEngine.made).toBe(0)
  })

  it('loads each sound once when the preparation and the first scan overlap', async () => {
    const sounds = await import('./soundEngine')
    await Promise.all([sounds.prepareSound(), sounds.unlockSound()])
    expect(FakeEngine.decoded).toBe(4)
  })

  describe('the engine runs only while a sound plays and a moment after', () => {
    beforeEach(() => {
      vi.useFakeTimers()
    })
    afterEach(() => {
      vi.useRealTimers()
    })
    const soundMs = SOUND_S * 1000

    it('rests that moment after a sound ends, and wakes for the next one', async () => {
      const sounds = await import('./soundEngine')
      await sounds.unlockSound()
      await sounds.playSuccess()
      await vi.advanceTimersByTimeAsync(soundMs + sounds.ENGINE_REST_MS - 100)
      expect(FakeEngine.suspended).toBe(0)
      await vi.advanceTimersByTimeAsync(200)
      expect(FakeEngine.suspended).toBe(1)
      const resumed = FakeEngine.resumed
      await sounds.playSuccess()
      expect([FakeEngine.resumed - resumed, FakeEngine.sources]).toEqual([1, 2])
    })

    it('is woken by a key before the sound is asked for, and a sound asked meanwhile keeps it awake to its end', async () => {
      const sounds = await import('./soundEngine')
      await sounds.prepareSound()
      sounds.wakeSound()
      await vi.advanceTimersByTimeAsync(sounds.ENGINE_REST_MS - 100)
      expect([FakeEngine.resumed, FakeEngine.suspended]).toEqual([1, 0])
      await sounds.playSuccess()
      sounds.wakeSound()
      await vi.advanceTimersByTimeAsync(soundMs + sounds.ENGINE_REST_MS - 100)
      expect([FakeEngine.resumed, FakeEngine.suspended]).toEqual([1, 0])
      await vi.advanceTimersByTimeAsync(200)
      expect(FakeEngine.suspended).toBe(1)
    })

    it('rests again when no sound follows the key', async () => {
      const sounds = await import('./soundEngine')
      await sounds.prepareSound()
      sounds.wakeSound()
      await vi.advanceTimersByTimeAsync(sounds.ENGINE_REST_MS + 100)
      expect([FakeEngine.resumed, FakeEngine.suspended]).toEqual([1, 1])
    })

    it.each([
      { name: 'before the engine is made', prepare: false, enabled: true },
      { name: 'with sound off', prepare: true, enabled: false },
    ])('a key wakes nothing $name', async ({ prepare, enabled }) => {
      const sounds = await import('./soundEngine')
      if (prepare) await sounds.prepareSound()
      useSettingsStore().setSoundEnabled(enabled)
      sounds.wakeSound()
      await vi.advanceTimersByTimeAsync(sounds.ENGINE_REST_MS + 100)
      expect([FakeEngine.resumed, FakeEngine.suspended]).toEqual([0, 0])
    })
  })
})
