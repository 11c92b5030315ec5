// A Storage for tests with a size limit in characters: writes past it fail as
// browsers fail them on a full quota.
export class SmallStorage implements Storage {
  items = new Map<string, string>()
  failReads = false
  constructor(public quota = Infinity) {}
  get length() {
    return this.items.size
  }
  private used(except?: string) {
    let n = 0
    for (const [k, v] of this.items) if (k !== except) n += k.length + v.length
    return n
  }
  key(i: number) {
    return [...this.items.keys()][i] ?? null
  }
  getItem(key: string) {
    if (this.failReads) throw new Error('SecurityError')
    return this.items.get(key) ?? null
  }
  setItem(key: string, value: string) {
    if (this.used(key) + key.length + value.length > this.quota)
      throw new DOMException('quota', 'QuotaExceededError')
    this.items.set(key, value)
  }
  removeItem(key: string) {
    this.items.delete(key)
  }
  clear() {
    this.items.clear()
  }
}
