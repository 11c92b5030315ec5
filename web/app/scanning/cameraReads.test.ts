import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useCameraReads } from './cameraReads'

let codes: string[]

function reads({ capture = false, manualFeedback = false } = {}) {
  return useCameraReads({
    captureMode: () => capture,
    manualFeedback: () => manualFeedback,
    onCode: (code) => codes.push(code),
  })
}

beforeEach(() => {
  vi.useFakeTimers()
  codes = []
})
afterEach(() => vi.useRealTimers())

describe('camera reads', () => {
  it('a read code is locked for 1.8 s, shown cut to 20 characters, then cleared', () => {
    const r = reads()
    r.read('0104601234567890215Ab1cD')
    expect(r.status.value).toEqual({ ok: true, text: '0104601234567890215A…' })
    r.read('0104601234567890215Ab1cD')
    r.read('4600000000017')
    vi.advanceTimersByTime(1799)
    expect(codes).toEqual(['0104601234567890215Ab1cD'])
    vi.advanceTimersByTime(1)
    expect(r.status.value).toBeNull()
    r.read('4600000000017')
    expect(codes).toEqual(['0104601234567890215Ab1cD', '4600000000017'])
  })

  it('with manual feedback the screen shows the result, not the code', () => {
    const r = reads({ manualFeedback: true })
    r.read('4600000000017')
    expect(r.status.value).toBeNull()
    r.reportResult(false, 'Нет в документе')
    expect(r.status.value).toEqual({ ok: false, text: '❌ Нет в документе' })
    vi.advanceTimersByTime(1500)
    expect(r.status.value).toBeNull()
  })

  it.each([
    [true, 'Принято', '✅ Принято'],
    [false, 'Лишний товар', '❌ Лишний товар'],
    [false, '⚠️ Уже собрано', '⚠️ Уже собрано'],
    [true, '📦 Коробка 2', '📦 Коробка 2'],
  ])('reportResult(%s, %j) shows %j', (ok, text, shown) => {
    const r = reads()
    r.reportResult(ok, text)
    expect(r.status.value?.text).toBe(shown)
  })

  it('capture mode: nothing is taken before "Сканировать"; one code ends the capture', () => {
    const r = reads({ capture: true })
    r.read('4600000000017')
    expect(codes).toEqual([])
    r.capture()
    expect(r.capturing.value).toBe(true)
    r.read('4600000000017')
    expect(codes).toEqual(['4600000000017'])
    expect(r.capturing.value).toBe(false)
  })

  it('capture mode: 3.5 s without a code shows the miss for 1.5 s', () => {
    const r = reads({ capture: true })
    r.capture()
    vi.advanceTimersByTime(3499)
    expect(r.status.value).toBeNull()
    vi.advanceTimersByTime(1)
    expect(r.status.value).toEqual({ ok: false, text: 'Код не распознан — наведите точнее' })
    expect(r.capturing.value).toBe(false)
    vi.advanceTimersByTime(1500)
    expect(r.status.value).toBeNull()
  })

  it('pressing "Сканировать" again clears the lock, so the same code can be taken at once', () => {
    const r = reads({ capture: true })
    r.capture()
    r.read('4600000000017')
    r.capture()
    r.read('4600000000017')
    expect(codes).toEqual(['4600000000017', '4600000000017'])
  })
})
