import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { useSettingsStore } from '../settings/settingsStore'
import { chimeFrequency, playGreetingChime, playSuccess } from './soundEngine'

class FakeEngine {
  state = 'running'
  currentTime = 0
  static oscillators: number[] = []
  static sources = 0
  destination = {}
  async resume() {}
  async decodeAudioData() {
    return {}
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

describe('sounds', () => {
  beforeEach(() => {
    setActivePinia(createPinia())
    FakeEngine.oscillators = []
    FakeEngine.sources = 0
    vi.stubGlobal('AudioContext', FakeEngine)
    vi.stubGlobal('fetch', async () => new Response(new ArrayBuffer(4)))
  })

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
