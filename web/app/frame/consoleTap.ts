// Every console line of the page is also kept for the hidden debug console.
import { shallowRef } from 'vue'

export type ConsoleLevel = 'log' | 'warn' | 'error'

export interface ConsoleEntry {
  level: ConsoleLevel
  msg: string
  time: string
}

export const MAX_ENTRIES = 300

// A plain array, and a counter the console's screen follows: a wedge scanner
// logs every key, and as a reactive array of 300 each line shifted every
// entry through the reactivity layer, a few milliseconds of each code's keys.
export const consoleEntries: ConsoleEntry[] = []
export const consoleChanges = shallowRef(0)

const two = (n: number) => String(n).padStart(2, '0')

export function clockTime(d: Date = new Date()): string {
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`
}

function formatOne(value: unknown): string {
  if (typeof value === 'string') return value
  if (value instanceof Error) {
    const head = `${value.name}: ${value.message}`
    return value.stack ? `${head}\n${value.stack}` : head
  }
  try {
    const json = JSON.stringify(value)
    if (json === undefined) return String(value)
    return json === '{}' ? String(value) : json
  } catch {
    return String(value)
  }
}

export function formatConsoleArgs(args: readonly unknown[]): string {
  return args.map(formatOne).join(' ')
}

export function recordConsoleEntry(
  level: ConsoleLevel,
  args: readonly unknown[],
  at: Date = new Date(),
): void {
  consoleEntries.push({ level, msg: formatConsoleArgs(args), time: clockTime(at) })
  if (consoleEntries.length > MAX_ENTRIES) consoleEntries.splice(0, consoleEntries.length - MAX_ENTRIES)
  consoleChanges.value++
}

export function clearConsoleEntries(): void {
  consoleEntries.splice(0, consoleEntries.length)
  consoleChanges.value++
}

/** One line per entry: "[12:00:01] WARN text". */
export function entriesAsText(entries: readonly ConsoleEntry[]): string {
  return entries.map((e) => `[${e.time}] ${e.level.toUpperCase()} ${e.msg}`).join('\n')
}

let installed = false

/** Wraps console.log, warn and error once; the originals still print. */
export function installConsoleTap(target: Console = console): void {
  if (installed) return
  installed = true
  for (const level of ['log', 'warn', 'error'] as const) {
    const original = target[level].bind(target)
    target[level] = (...args: unknown[]) => {
      original(...args)
      try {
        recordConsoleEntry(level, args)
      } catch {
        // The record must never break the line that was logged.
      }
    }
  }
}
