// Which parts of the rules an account can use: most of them act on the
// inventory system's documents and make no sense without it.

export interface RulesSections {
  documentRules: boolean
  bundleSplitting: boolean
  cellSorting: boolean
  stockDisplay: boolean
  workers: boolean
  exclusions: boolean
  serialsOnly: boolean
  accountOptions: boolean
}

export function sectionsByConnection(msConnected: boolean): RulesSections {
  return {
    documentRules: msConnected,
    bundleSplitting: msConnected,
    cellSorting: msConnected,
    stockDisplay: msConnected,
    workers: msConnected,
    exclusions: msConnected,
    serialsOnly: true,
    accountOptions: true,
  }
}
