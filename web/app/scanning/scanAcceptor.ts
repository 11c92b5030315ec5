// One code read by two channels at once (a wedge scanner and the native
// broadcast of the same device) must reach the workplace once.

export type ScanSource = 'wedge' | 'native'

export const DUPLICATE_WINDOW_MS = 700

export interface AcceptedScan {
  code: string
  at: number
  source: ScanSource
}

/** Returns accept(code, source): true when the code is new, false for another channel's echo. */
export function createScanAcceptor(now: () => number = Date.now) {
  let last: AcceptedScan | null = null
  return function accept(code: string, source: ScanSource): boolean {
    const at = now()
    const previous = last
    last = { code, at, source }
    if (
      previous &&
      previous.code === code &&
      previous.source !== source &&
      at - previous.at < DUPLICATE_WINDOW_MS
    ) {
      console.log(`[scanner] дубль ${source} — код уже принят каналом ${previous.source}, пропускаем`)
      return false
    }
    return true
  }
}
