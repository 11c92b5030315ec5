// A checker counts against what the collector reported: the positions are
// re-read once on entering check mode, and each row tells how the two differ.
import type { DocumentPosition, Shortfall } from './records'
import type { Role } from './roles'

/** Once per position: ordered keeps the order, required becomes what was collected. */
export function toCheckerPositions(positions: DocumentPosition[]): void {
  for (const p of positions) {
    if (p.orderedQuantity !== undefined) continue
    p.orderedQuantity = p.required
    p.required = p.collectedQuantity ?? p.required
  }
}

function orderedOf(p: DocumentPosition): number {
  return p.orderedQuantity ?? p.required
}

export function shortAtCollecting(p: DocumentPosition): boolean {
  return (
    (p.collectedQuantity !== undefined && p.collectedQuantity < orderedOf(p)) ||
    p.collectorShortfall !== undefined
  )
}

export interface RowNote {
  text: string
  tone: 'bad' | 'warn'
}

function collectorWords(shortfall: Shortfall | undefined): string {
  if (!shortfall) return ''
  return [shortfall.reason.trim(), shortfall.comment.trim()].filter(Boolean).join(': ')
}

export function checkerRowNote(p: DocumentPosition): RowNote | null {
  const collected = p.collectedQuantity
  if (collected === undefined) return null
  if (p.checked > 0 && p.checked !== collected) {
    return {
      text: `Собрано ${collected}, проверено ${p.checked}`,
      tone: p.checked > collected ? 'bad' : 'warn',
    }
  }
  if (shortAtCollecting(p)) {
    const words = collectorWords(p.collectorShortfall)
    return { text: `Собрано ${collected} из ${orderedOf(p)}` + (words ? ` · ${words}` : ''), tone: 'warn' }
  }
  return null
}

/** The collector's note, so that a checker who agrees only confirms it. */
export function shortfallPrefill(p: DocumentPosition): Shortfall {
  return { reason: p.collectorShortfall?.reason ?? '', comment: p.collectorShortfall?.comment ?? '' }
}

export function shortQuantityLine(p: DocumentPosition, role: Role | null): string {
  const ordered = orderedOf(p)
  if (role === 'checker')
    return `Заказано ${ordered}, собрано ${p.collectedQuantity ?? ordered}, проверено ${p.checked}`
  return `Собрано ${p.checked} из ${ordered}`
}
