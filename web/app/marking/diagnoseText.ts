// The signing tool's diagnosis goes to support in pieces small enough for one message each.

export const DIAGNOSE_PIECE_LIMIT = 60_000
export const EMPTY_DIAGNOSE_TEXT = 'Справка пустая — утилита подписи ничего не вывела'

/** Cuts at line ends where it can; a line too long for one piece is cut at the limit. */
export function splitDiagnoseText(text: string, limit = DIAGNOSE_PIECE_LIMIT): string[] {
  if (text.trim() === '') return [EMPTY_DIAGNOSE_TEXT]
  const pieces: string[] = []
  let current: string | null = null
  const close = () => {
    if (current !== null && current !== '') pieces.push(current)
    current = null
  }
  for (const line of text.split('\n')) {
    if (line.length >= limit) {
      close()
      for (let at = 0; at < line.length; at += limit) pieces.push(line.slice(at, at + limit))
      continue
    }
    if (current === null) {
      current = line
    } else if (current.length + 1 + line.length > limit) {
      close()
      current = line
    } else {
      current += '\n' + line
    }
  }
  close()
  return pieces
}
