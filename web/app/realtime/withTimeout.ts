import { timeoutError } from './errors'

/** Runs start() against a timer that fails with "timeout"; the timer is cleared either way. */
export function withTimeout<T>(start: () => Promise<T>, ms = 5000): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(timeoutError()), ms)
    let answer: Promise<T>
    try {
      answer = start()
    } catch (e) {
      clearTimeout(timer)
      reject(e)
      return
    }
    answer.then(
      (value) => {
        clearTimeout(timer)
        resolve(value)
      },
      (e: unknown) => {
        clearTimeout(timer)
        reject(e)
      },
    )
  })
}
