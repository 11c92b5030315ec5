// How the connection strip names the time of the data on screen.

const two = (n: number) => String(n).padStart(2, '0')

/** "14:05" for today, else "03.11 14:05"; local time. */
export function staleTimeText(at: Date | number, now: Date = new Date()): string {
  const d = new Date(at)
  const time = `${two(d.getHours())}:${two(d.getMinutes())}`
  const today =
    d.getFullYear() === now.getFullYear() && d.getMonth() === now.getMonth() && d.getDate() === now.getDate()
  return today ? time : `${two(d.getDate())}.${two(d.getMonth() + 1)} ${time}`
}
