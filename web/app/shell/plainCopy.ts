// A deep copy of plain JSON data. structuredClone refuses Vue's reactive
// proxies in this engine (and a nested proxy survives toRaw), so copies of
// anything that may have passed through a store go through JSON.
export function plainCopy<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T)
}
