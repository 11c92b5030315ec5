// The marking codes scanned in the open document: their raw texts by
// position, in scan order, and which position each physical mark belongs to.
import { markIdentity } from '../scanning/markCode'

export class MarkRegister {
  private readonly byPosition = new Map<string, string[]>()
  private readonly owners = new Map<string, string>()

  hasMarks(positionId: string): boolean {
    return (this.byPosition.get(positionId)?.length ?? 0) > 0
  }

  marksOf(positionId: string): readonly string[] {
    return this.byPosition.get(positionId) ?? []
  }

  /** The position this mark was counted for, if it was. */
  ownerOf(identity: string): string | undefined {
    return this.owners.get(identity)
  }

  get size(): number {
    return this.owners.size
  }

  /** Adds a mark unless its identity is held already; false when it was not added. */
  add(positionId: string, text: string, identity = markIdentity(text)): boolean {
    if (!identity || this.owners.has(identity)) return false
    const list = this.byPosition.get(positionId)
    if (list) list.push(text)
    else this.byPosition.set(positionId, [text])
    this.owners.set(identity, positionId)
    return true
  }

  /** Takes the mark out of the position its identity names; returns that position. */
  removeIdentity(identity: string): string | undefined {
    const owner = this.owners.get(identity)
    if (owner === undefined) return undefined
    const list = this.byPosition.get(owner) ?? []
    const at = list.findIndex((text) => markIdentity(text) === identity)
    if (at >= 0) list.splice(at, 1)
    this.owners.delete(identity)
    return owner
  }

  /** Takes back the position's last mark. */
  removeLast(positionId: string): void {
    const text = this.byPosition.get(positionId)?.pop()
    const identity = text === undefined ? null : markIdentity(text)
    if (identity) this.owners.delete(identity)
  }

  /** Forgets every mark of a position that is gone from the document. */
  dropPosition(positionId: string): void {
    for (const text of this.byPosition.get(positionId) ?? []) {
      const identity = markIdentity(text)
      if (identity && this.owners.get(identity) === positionId) this.owners.delete(identity)
    }
    this.byPosition.delete(positionId)
  }

  positionsWithMarks(): string[] {
    return [...this.byPosition.keys()].filter((id) => this.hasMarks(id))
  }

  identities(): string[] {
    return [...this.owners.keys()]
  }

  /** Marks by position, as stored and as completions carry them. */
  toRecord(): Record<string, string[]> {
    const record: Record<string, string[]> = {}
    for (const [id, list] of this.byPosition) if (list.length > 0) record[id] = [...list]
    return record
  }
}
