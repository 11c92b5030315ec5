import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { readPosition, type DocumentPosition } from '../documents/records'
import { installFakeShell, removeFakeShell } from '../../test-support/fakeShell'
import { decideScan, decideUnscan, playScanEffects, type ScanDecision } from './scanDecision'

function position(checked: number, required: number, markable?: boolean): DocumentPosition {
  const p = readPosition({ id: 'p1', name: 'Молоко', quantity: required }, '')
  return markable === undefined ? { ...p, checked } : { ...p, checked, markable }
}

const ID = '04601234567890:abc'
const refused: Partial<ScanDecision> = {
  addMark: false,
  removeMark: false,
  sound: 'error',
  vibrate: 'error',
  type: 'error',
}

describe('deciding a scan', () => {
  it.each<[string, Parameters<typeof decideScan>[0], Partial<ScanDecision>]>([
    [
      'no position',
      { code: 'X-1', position: null, identity: ID, identityKnown: true, positionHasMarks: true },
      { kind: 'not-found', message: 'Нет в документе: X-1', ...refused },
    ],
    [
      'a mark already scanned, even on a full position',
      { code: 'm', position: position(5, 2), identity: ID, identityKnown: true, positionHasMarks: true },
      { kind: 'duplicate-mark', message: 'Этот код уже сканировали: Молоко', ...refused },
    ],
    [
      'a plain code on a position with marks',
      { code: 'b', position: position(0, 2), identity: null, identityKnown: false, positionHasMarks: true },
      { kind: 'mark-required', message: 'Отсканируйте марку: Молоко', ...refused },
    ],
    [
      'a surplus mark of an unmarked good',
      {
        code: 'm',
        position: position(2, 2, false),
        identity: ID,
        identityKnown: false,
        positionHasMarks: true,
      },
      {
        kind: 'excess',
        type: 'warning',
        message: '⚠️ Лишнее: Молоко',
        checked: 3,
        addMark: true,
        sound: 'tooMuch',
        vibrate: 'warning',
      },
    ],
    [
      'a surplus plain code',
      { code: 'b', position: position(2, 2), identity: null, identityKnown: false, positionHasMarks: false },
      { kind: 'excess', type: 'warning', checked: 3, addMark: false, sound: 'tooMuch', vibrate: 'warning' },
    ],
    [
      'a mark of a good that carries none, completing it',
      {
        code: 'm',
        position: position(1, 2, false),
        identity: ID,
        identityKnown: false,
        positionHasMarks: true,
      },
      {
        kind: 'unmarked',
        type: 'warning',
        message: '⚠️ Молоко: код не передадим — товар без маркировки',
        checked: 2,
        addMark: true,
        sound: 'checked',
        vibrate: 'warning',
      },
    ],
    [
      'a mark completing a marked good',
      {
        code: 'm',
        position: position(1, 2, true),
        identity: ID,
        identityKnown: false,
        positionHasMarks: true,
      },
      {
        kind: 'done',
        type: 'success',
        message: '✅ Молоко (2/2)',
        checked: 2,
        addMark: true,
        sound: 'success',
        vibrate: 'success',
      },
    ],
    [
      'a plain code completing the position',
      {
        code: 'b',
        position: position(0, 1, false),
        identity: null,
        identityKnown: false,
        positionHasMarks: false,
      },
      {
        kind: 'done',
        type: 'success',
        message: '✅ Молоко (1/1)',
        checked: 1,
        addMark: false,
        sound: 'success',
      },
    ],
    [
      'a mark on the way',
      {
        code: 'm',
        position: position(0, 3, true),
        identity: ID,
        identityKnown: false,
        positionHasMarks: false,
      },
      {
        kind: 'progress',
        type: 'success',
        message: '✅ Молоко (1/3)',
        checked: 1,
        addMark: true,
        sound: 'checked',
        vibrate: 'success',
      },
    ],
    [
      'a plain code on the way, before any mark',
      {
        code: 'b',
        position: position(0, 3, true),
        identity: null,
        identityKnown: false,
        positionHasMarks: false,
      },
      {
        kind: 'progress',
        checked: 1,
        addMark: false,
        removeMark: false,
        sound: 'checked',
        vibrate: 'success',
      },
    ],
  ])('%s', (_what, input, expected) => {
    const decision = decideScan(input)
    expect(decision).toMatchObject(expected)
    if (expected.type === 'error') expect(decision).not.toHaveProperty('checked')
  })
})

describe('deciding an undo', () => {
  it.each<[string, Parameters<typeof decideUnscan>[0], Partial<ScanDecision>]>([
    [
      'a mark never scanned',
      { position: position(2, 2), identity: ID, identityKnown: false, positionHasMarks: true },
      { kind: 'unknown-mark', message: 'Этот код не сканировали: Молоко', ...refused },
    ],
    [
      'a plain code on a position with marks',
      { position: position(2, 2), identity: null, identityKnown: false, positionHasMarks: true },
      { kind: 'mark-required', message: 'Отсканируйте марку, которую нужно убрать: Молоко', ...refused },
    ],
    [
      'a plain code at count 0',
      { position: position(0, 2), identity: null, identityKnown: false, positionHasMarks: false },
      { kind: 'nothing-to-undo', message: 'Нечего убирать: Молоко', ...refused },
    ],
    [
      'a scanned mark',
      { position: position(2, 2), identity: ID, identityKnown: true, positionHasMarks: true },
      {
        kind: 'undone',
        type: 'warning',
        message: '➖ Убрано: Молоко',
        checked: 1,
        removeMark: true,
        addMark: false,
        sound: 'checked',
        vibrate: 'warning',
      },
    ],
    [
      'a plain code',
      { position: position(3, 2), identity: null, identityKnown: false, positionHasMarks: false },
      { kind: 'undone', checked: 2, removeMark: false },
    ],
    [
      'a scanned mark whose count was lowered to 0 elsewhere',
      { position: position(0, 2), identity: ID, identityKnown: true, positionHasMarks: true },
      { kind: 'undone', checked: 0, removeMark: true },
    ],
  ])('%s', (_what, input, expected) => {
    const decision = decideUnscan(input)
    expect(decision).toMatchObject(expected)
    if (expected.type === 'error') expect(decision).not.toHaveProperty('checked')
  })
})

describe('scan effects', () => {
  const events: string[] = []
  class RecordingEngine {
    state = 'running'
    destination = {}
    async resume() {}
    async suspend() {}
    async decodeAudioData(bytes: ArrayBuffer) {
      return { path: new TextDecoder().decode(bytes), duration: 0.3 }
    }
    createBufferSource() {
      const source = {
        buffer: null as { path: string } | null,
        connect: (n: unknown) => n,
        start: () => events.push(`sound ${source.buffer!.path}`),
      }
      return source
    }
    createGain() {
      return { gain: { value: 0 }, connect: (n: unknown) => n }
    }
  }

  beforeEach(() => {
    setActivePinia(createPinia())
    events.length = 0
    vi.stubGlobal('AudioContext', RecordingEngine)
    vi.stubGlobal('fetch', async (path: string) => new Response(path))
    installFakeShell(async (m) => {
      events.push(`vibrate ${JSON.stringify(m.args)}`)
      return null
    })
  })
  afterEach(() => {
    removeFakeShell()
    vi.unstubAllGlobals()
  })

  it.each([
    ['success', 'success', ['vibrate {"style":"medium"}', 'sound /assets/sounds/successSound.mp3']],
    ['checked', 'success', ['vibrate {"style":"medium"}', 'sound /assets/sounds/checkedSound.mp3']],
    ['error', 'error', ['vibrate {"type":"error"}', 'sound /assets/sounds/errorSound.mp3']],
    ['tooMuch', 'warning', ['vibrate {"type":"warning"}', 'sound /assets/sounds/tooMuchSound.mp3']],
    ['checked', null, ['sound /assets/sounds/checkedSound.mp3']],
    [null, 'warning', ['vibrate {"type":"warning"}']],
  ] as const)('sound %s with vibration %s', async (sound, vibrate, expected) => {
    playScanEffects(sound, vibrate)
    await vi.waitFor(() => expect(events).toHaveLength(expected.length))
    expect(events).toEqual(expected)
  })
})
