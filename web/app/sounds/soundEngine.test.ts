import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useSettingsStore } from '../settings/settingsStore'

/** How long each loaded sound plays. */
const SOUND_S = 0.3

/**
 * What the engines made in the running case did. Each engine keeps the
 * tally of the case that made it, so an engine of an earlier case that
 * rests late on a busy machine counts there and not in the case running.
 */
interface Tally {
  oscillators: number[]
  sources: number
  made: number
  resumed: number
  suspended: number
  decoded: number
}
let tally: Tally

class FakeEngine {
  state = 'running'
  currentTime = 0
  destination = {}
  readonly own = tally
  constructor() {
    this.own.made++
  }
  async resume() {
    this.own.resumed++
  }
  async suspend() {
    this.own.suspended++
  }
  async decodeAudioData() {
    this.own.decoded++
    return { duration: SOUND_S }
  }
  createBufferSource() {
    this.own.sources++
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
    queueMicrotask(() => this.own.oscillators.push(osc.frequency.value))
    return osc
  }
}

/** A fresh store, a fresh tally, and the engine class the page will make. */
function useFakeEngine(engine: typeof FakeEngine): void {
  setActivePinia(createPinia())
  tally = { oscillators: [], sources: 0, made: 0, resumed: 0, suspended: 0, decoded: 0 }
  vi.stubGlobal('AudioContext', engine)
  vi.stubGlobal('fetch', async () => new Response(new ArrayBuffer(4)))
}

// A fresh module in every case: the engine and its sounds live for the page's life.
async function freshSounds(engine: typeof FakeEngine): Promise<typeof import('./soundEngine')> {
  vi.resetModules()
  useFakeEngine(engine)
  return import('./soundEngine')
}

describe('sounds', () => {
  it('plays the chime as three tones 9 and 5 semitones below 440 Hz and at it', async () => {
    const sounds = await freshSounds(FakeEngine)
    sounds.playGreetingChime()
    await Promise.resolve()
    expect(tally.oscillators.map(Math.round)).toEqual([262, 330, 440])
    expect(sounds.chimeFrequency(0)).toBe(440)
  })

  it('plays nothing, neither sound nor chime, with sound off', async () => {
    const sounds = await freshSounds(FakeEngine)
    useSettingsStore().setSoundEnabled(false)
    sounds.playGreetingChime()
    await sounds.playSuccess()
    await Promise.resolve()
    expect(tally.oscillators).toEqual([])
    expect(tally.sources).toBe(0)
  })

  it('loads a sound not held yet and plays it', async () => {
    const sounds = await freshSounds(FakeEngine)
    await sounds.playSuccess()
    expect(tally.sources).toBe(1)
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

describe('sounds prepared before the first scan', () => {
  it('makes the engine and loads every sound without resuming it; the scan then only resumes and plays', async () => {
    const sounds = await freshSounds(PausedEngine)
    await sounds.prepareSound()
    expect([tally.made, tally.decoded, tally.resumed]).toEqual([1, 4, 0])
    await sounds.unlockSound()
    await sounds.playSuccess()
    expect([tally.made, tally.decoded, tally.resumed, tally.sources]).toEqual([1, 4, 1, 1])
  })

  it('makes nothing with sound off', async () => {
    const sounds = await freshSounds(PausedEngine)
    useSettingsStore().setSoundEnabled(false)
    await sounds.prepareSound()
    expect(tally.made).toBe(0)
  })

  it('loads each sound once when the preparation and the first scan overlap', async () => {
    const sounds = await freshSounds(PausedEngine)
    await Promise.all([sounds.prepareSound(), sounds.unlockSound()])
    expect(tally.decoded).toBe(4)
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
      const sounds = await freshSounds(PausedEngine)
      await sounds.unlockSound()
      await sounds.playSuccess()
      await vi.advanceTimersByTimeAsync(soundMs + sounds.ENGINE_REST_MS - 100)
      expect(tally.suspended).toBe(0)
      await vi.advanceTimersByTimeAsync(200)
      expect(tally.suspended).toBe(1)
      const resumed = tally.resumed
      await sounds.playSuccess()
      expect([tally.resumed - resumed, tally.sources]).toEqual([1, 2])
    })

    it('is woken by a key before the sound is asked for, and a sound asked meanwhile keeps it awake to its end', async () => {
      const sounds = await freshSounds(PausedEngine)
      await sounds.prepareSound()
      sounds.wakeSound()
      await vi.advanceTimersByTimeAsync(sounds.ENGINE_REST_MS - 100)
      expect([tally.resumed, tally.suspended]).toEqual([1, 0])
      await sounds.playSuccess()
      sounds.wakeSound()
      await vi.advanceTimersByTimeAsync(soundMs + sounds.ENGINE_REST_MS - 100)
      expect([tally.resumed, tally.suspended]).toEqual([1, 0])
      await vi.advanceTimersByTimeAsync(200)
      expect(tally.suspended).toBe(1)
    })

    it('rests again when no sound follows the key', async () => {
      const sounds = await freshSounds(PausedEngine)
      await sounds.prepareSound()
      sounds.wakeSound()
      await vi.advanceTimersByTimeAsync(sounds.ENGINE_REST_MS + 100)
      expect([tally.resumed, tally.suspended]).toEqual([1, 1])
    })

    it.each([
      { name: 'before the engine is made', prepare: false, enabled: true },
      { name: 'with sound off', prepare: true, enabled: false },
    ])('a key wakes nothing $name', async ({ prepare, enabled }) => {
      const sounds = await freshSounds(PausedEngine)
      if (prepare) await sounds.prepareSound()
      useSettingsStore().setSoundEnabled(enabled)
      sounds.wakeSound()
      await vi.advanceTimersByTimeAsync(sounds.ENGINE_REST_MS + 100)
      expect([tally.resumed, tally.suspended]).toEqual([0, 0])
    })
  })
})
