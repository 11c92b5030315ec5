// The page's one audio engine: four recorded sounds and the greeting chime.
import { useSettingsStore } from '../settings/settingsStore'

export const SOUND_PATHS = {
  success: '/assets/sounds/successSound.mp3',
  checked: '/assets/sounds/checkedSound.mp3',
  error: '/assets/sounds/errorSound.mp3',
  tooMuch: '/assets/sounds/tooMuchSound.mp3',
} as const

const ALL_PATHS = Object.values(SOUND_PATHS)
const buffers = new Map<string, AudioBuffer>()
let engine: AudioContext | null = null
let unlocking: Promise<void> | null = null

// A running engine's cost follows its rate: at 22,050 Hz it renders half the
// blocks of the 44,100 Hz default, and costs a third less CPU while it runs.
// The sounds and the chime have next to nothing above its 11 kHz limit (at
// most 1 % of a sound's energy); the sound server plays it at its own rate.
const ENGINE_SAMPLE_RATE = 22050

function audioEngine(): AudioContext | null {
  if (engine) return engine
  const Ctor = globalThis.AudioContext
  if (!Ctor) return null
  engine = new Ctor({ sampleRate: ENGINE_SAMPLE_RATE })
  return engine
}

// A running engine renders silence without end, 3-4 % of a core here: at a
// worker's pace of a code every second or two, tens of milliseconds of CPU a
// code. So it runs only while a sound plays and a moment after.
// Woken, the sound server starts its stream again only 60-110 ms later, and
// the waking holds the page 4-7 ms. A scanner's first key wakes it
// (`wakeSound`): the code's next keys wait those milliseconds, but its Enter,
// its count on screen and its sound do not.
// The moment after is about what a waking costs in running time: codes a
// quarter of a second apart still find it running, and at a code every two
// seconds it runs 300 ms a code less than with half a second's rest, 6 ms of
// CPU a code.
export const ENGINE_REST_MS = 200
let rest: ReturnType<typeof setTimeout> | null = null
let restAt = 0
let resting: Promise<void> | null = null

/** Keeps the engine running for at least `ms` more, then lets it rest. */
function keepAwake(ctx: AudioContext, ms: number): void {
  const at = Date.now() + ms
  if (rest !== null) {
    if (at <= restAt) return
    clearTimeout(rest)
  }
  restAt = at
  rest = setTimeout(() => {
    rest = null
    resting = ctx
      .suspend()
      .catch((e: unknown) => console.warn('[sound] не удалось приостановить звук:', e))
      .finally(() => {
        resting = null
      })
  }, ms)
}

async function resume(ctx: AudioContext, awakeMs = ENGINE_REST_MS): Promise<void> {
  keepAwake(ctx, awakeMs)
  if (resting) await resting
  if (ctx.state !== 'suspended') return
  try {
    await ctx.resume()
  } catch (e) {
    console.warn('[sound] не удалось возобновить звук:', e)
  }
}

/**
 * Starts the engine ahead of a sound about to be asked for: a key is a
 * gesture the engine may start on. Only an engine already made is woken.
 */
export function wakeSound(): void {
  if (engine && soundSettings().enabled) void resume(engine)
}

async function loadBuffer(ctx: AudioContext, path: string): Promise<void> {
  const answer = await fetch(path)
  if (!answer.ok) throw new Error(`HTTP ${answer.status}`)
  buffers.set(path, await ctx.decodeAudioData(await answer.arrayBuffer()))
}

// One loading at a time, shared by the early preparation and the unlock.
let loading: Promise<void> | null = null

function loadSounds(ctx: AudioContext): Promise<void> {
  loading ??= (async () => {
    for (const path of ALL_PATHS) {
      if (buffers.has(path)) continue
      try {
        await loadBuffer(ctx, path)
      } catch (e) {
        console.warn('[sound] не загружен', path, e)
      }
    }
  })().finally(() => {
    loading = null
  })
  return loading
}

async function runUnlock(): Promise<void> {
  const ctx = audioEngine()
  if (!ctx) return
  await resume(ctx)
  await loadSounds(ctx)
  console.log(`[sound] готово: ${buffers.size} из ${ALL_PATHS.length}, движок ${ctx.state}`)
}

/** Resumes the engine and loads the sounds not held yet; concurrent calls share one run. */
export function unlockSound(): Promise<void> {
  if (!unlocking) {
    unlocking = runUnlock().finally(() => {
      unlocking = null
    })
  }
  return unlocking
}

/**
 * Makes the engine and loads the sounds before the first scan needs them. The
 * engine's first start costs this engine's audio about half a second, which a
 * scan would otherwise wait for; the engine stays paused until the worker's
 * first key or touch resumes it.
 */
export function prepareSound(): Promise<void> {
  if (!soundSettings().enabled) return Promise.resolve()
  const ctx = audioEngine()
  return ctx ? loadSounds(ctx) : Promise.resolve()
}

function soundSettings(): { enabled: boolean; volume: number } {
  const { sound } = useSettingsStore()
  return { enabled: sound.enabled, volume: sound.volume }
}

function playBuffer(ctx: AudioContext, buffer: AudioBuffer, volume: number): void {
  keepAwake(ctx, buffer.duration * 1000 + ENGINE_REST_MS)
  const source = ctx.createBufferSource()
  const gain = ctx.createGain()
  gain.gain.value = volume
  source.buffer = buffer
  source.connect(gain).connect(ctx.destination)
  source.start()
}

export async function playSound(path: string): Promise<void> {
  const { enabled, volume } = soundSettings()
  if (!enabled) return
  const ctx = audioEngine()
  if (!ctx) return
  if (!buffers.has(path)) {
    await unlockSound()
    const late = buffers.get(path)
    if (!late) {
      console.warn('[sound] звук так и не загрузился:', path)
      return
    }
    playBuffer(ctx, late, volume)
    return
  }
  await resume(ctx)
  playBuffer(ctx, buffers.get(path)!, volume)
}

export const playSuccess = () => playSound(SOUND_PATHS.success)
export const playChecked = () => playSound(SOUND_PATHS.checked)
export const playError = () => playSound(SOUND_PATHS.error)
export const playTooMuch = () => playSound(SOUND_PATHS.tooMuch)

/** Semitone shifts of the three chime tones from 440 Hz. */
export const CHIME_SEMITONES = [-9, -5, 0] as const

export function chimeFrequency(semitones: number): number {
  return 440 * 2 ** (semitones / 12)
}

export function playGreetingChime(): void {
  const { enabled, volume } = soundSettings()
  if (!enabled) return
  const ctx = audioEngine()
  if (!ctx) return
  // Three tones 0.09 s apart, each fading over 0.97 s.
  void resume(ctx, 1160 + ENGINE_REST_MS)
  const peak = volume * 0.22
  CHIME_SEMITONES.forEach((semitones, i) => {
    const start = ctx.currentTime + i * 0.09
    const osc = ctx.createOscillator()
    const gain = ctx.createGain()
    osc.type = 'sine'
    osc.frequency.value = chimeFrequency(semitones)
    gain.gain.setValueAtTime(0, start)
    gain.gain.linearRampToValueAtTime(peak, start + 0.02)
    gain.gain.exponentialRampToValueAtTime(0.001, start + 0.02 + 0.9)
    osc.connect(gain).connect(ctx.destination)
    osc.start(start)
    osc.stop(start + 0.02 + 0.9 + 0.05)
  })
}
