import { describe, expect, it } from 'vitest'
import { checkRulesFromSettings } from './checkRules'
import {
  linkChoice,
  orphanFieldIds,
  popupShare,
  typePools,
  withLinkChoice,
  withPopupShare,
  withoutIds,
} from './docTypePools'
import { MS_DOC_TYPES } from '../documents/msDocTypes'
import type { MsReference, RefItem } from './reference'

const field = (id: string, type: string): RefItem => ({ id, name: id, type })

const reference: MsReference = {
  states: { demand: [{ id: 'd-new', name: 'Новый' }] },
  attributes: {
    demand: [
      field('d-text', 'text'),
      field('d-link', 'link'),
      field('d-link2', 'link'),
      field('d-file', 'file'),
      field('d-emp', 'employee'),
    ],
    move: [field('m-str', 'string'), field('m-link', 'link')],
  },
}

describe('pools of a document type', () => {
  it.each([
    ['demand', ['d-new'], ['d-text', 'd-link', 'd-link2', 'd-emp'], ['d-link', 'd-link2']],
    ['move', [], ['m-str', 'm-link'], ['m-link']],
    ['supply', [], [], []],
  ] as const)('%s', (type, statuses, popup, link) => {
    const pools = typePools(reference, type)
    expect(pools.statuses.map((s) => s.id)).toEqual(statuses)
    expect(pools.popupPool).toEqual(popup)
    expect(pools.linkPool).toEqual(link)
  })
})

describe("a type's share of the account-wide lists", () => {
  const demand = typePools(reference, 'demand')
  const move = typePools(reference, 'move')

  it.each<[string, string[], string[], string[]]>([
    [
      'keeps other types in place and appends the new',
      ['m-str', 'd-text', 'gone'],
      ['d-emp'],
      ['m-str', 'gone', 'd-emp'],
    ],
    [
      'keeps the old order of members still chosen',
      ['d-emp', 'm-str', 'd-text'],
      ['d-text', 'd-emp'],
      ['d-emp', 'm-str', 'd-text'],
    ],
    ['empties only this type', ['d-text', 'm-str'], [], ['m-str']],
  ])('popup: %s', (_, list, chosen, after) => {
    expect(withPopupShare(list, demand.popupPool, chosen)).toEqual(after)
    // The share is read in list order.
    expect(popupShare(after, demand.popupPool).sort()).toEqual([...chosen].sort())
  })

  it('six fields of one type do not count against another', () => {
    const six = ['a1', 'a2', 'a3', 'a4', 'a5', 'a6']
    const movePool = [...six.map((id) => `m-${id}`)]
    const list = withPopupShare(six, movePool, movePool)
    expect(popupShare(list, six)).toHaveLength(6)
    expect(popupShare(list, movePool)).toHaveLength(6)
  })

  it.each<[string, string[], string, string[]]>([
    [
      'replaces the type’s previous link, leaving other types',
      ['m-link', 'd-link'],
      'd-link2',
      ['m-link', 'd-link2'],
    ],
    ['keeps a chosen link in place', ['d-link', 'm-link'], 'd-link', ['d-link', 'm-link']],
    ['clears with an empty choice', ['d-link', 'm-link'], '', ['m-link']],
  ])('link: %s', (_, list, chosen, after) => {
    expect(withLinkChoice(list, demand.linkPool, chosen)).toEqual(after)
    expect(linkChoice(after, demand.linkPool)).toBe(chosen)
    expect(linkChoice(after, move.linkPool)).toBe(after.includes('m-link') ? 'm-link' : '')
  })
})

describe('fields left in the settings that are gone', () => {
  const rules = checkRulesFromSettings({
    popupAttributeIds: ['d-text', 'old-1', 'old-1'],
    linkAttributeIds: ['d-link', 'old-2'],
  })
  const everyType: MsReference = {
    attributes: Object.fromEntries(MS_DOC_TYPES.map((t) => [t, reference.attributes?.[t] ?? []])),
  }

  it('are counted once every type is known, and removed from both lists', () => {
    expect(orphanFieldIds(rules, reference)).toEqual([])
    const orphans = orphanFieldIds(rules, everyType)
    expect(orphans).toEqual(['old-1', 'old-2'])
    const cleaned = withoutIds(rules, orphans)
    expect(cleaned.popupAttributeIds).toEqual(['d-text'])
    expect(cleaned.linkAttributeIds).toEqual(['d-link'])
  })
})
