import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import {
  OPEN_SECTIONS_KEY,
  currentSectionAt,
  readOpenSections,
  useSettingsSections,
  type SectionsMode,
} from './sections'

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
})

describe('readOpenSections', () => {
  it.each<[string, string | null, SectionsMode, string[]]>([
    ['repeats, an empty text and a number', '["work","work","",5,"sound"]', 'all', ['work', 'sound']],
    ['the same list in mode "one"', '["work","work","",5,"sound"]', 'one', ['sound']],
    ['nothing stored', null, 'all', []],
    ['unparsable text', '["work"', 'all', []],
    ['an object', '{"0":"work"}', 'all', []],
    ['a text', '"work"', 'one', []],
    ['an empty list in mode "one"', '[]', 'one', []],
  ])('%s', (_what, stored, mode, expected) => {
    expect(readOpenSections(stored, mode)).toEqual(expected)
  })
})

describe('currentSectionAt', () => {
  const tops = [
    { id: 'work', top: 600 },
    { id: 'sound', top: 0 },
    { id: 'theme', top: 300 },
  ]
  it.each<[number, string]>([
    [0, 'sound'],
    [275, 'sound'],
    [276, 'theme'],
    [590, 'work'],
    [5000, 'work'],
  ])('at scroll %i the current section is %s', (scroll, id) => {
    expect(currentSectionAt(tops, scroll)).toBe(id)
  })
  it('is the first section when none has reached the top and nothing without sections', () => {
    expect(currentSectionAt([{ id: 'late', top: 900 }], 0)).toBe('late')
    expect(currentSectionAt([], 0)).toBeNull()
  })
})

function registered(...ids: string[]) {
  const sections = useSettingsSections()
  for (const id of ids) sections.register(id, id, id === 'admin')
  return sections
}

const stored = () => JSON.parse(localStorage.getItem(OPEN_SECTIONS_KEY) ?? 'null') as unknown

describe('sections state', () => {
  it('in mode "one" opening B closes A, and pressing B again leaves none open; the list is stored', async () => {
    const s = registered('sound', 'theme', 'work')
    s.applyMode('one')
    s.toggle('sound')
    s.toggle('theme')
    expect(s.open).toEqual(['theme'])
    s.toggle('theme')
    expect(s.open).toEqual([])
    s.toggle('work')
    await nextTick()
    expect(stored()).toEqual(['work'])
  })

  it('in mode "all" sections open and close independently', () => {
    const s = registered('sound', 'theme', 'work')
    s.applyMode('all')
    s.toggle('sound')
    s.toggle('work')
    s.toggle('sound')
    expect(s.open).toEqual(['work'])
  })

  it('switching to "all" opens every section; back to "one" keeps the one opened last', () => {
    const s = registered('sound', 'theme', 'work')
    s.applyMode('one')
    s.toggle('theme')
    s.setMode('all')
    expect([...s.open].sort()).toEqual(['sound', 'theme', 'work'])
    s.toggle('theme')
    s.toggle('theme')
    s.setMode('one')
    expect(s.open).toEqual(['theme'])
  })

  it('the section opened by its title becomes the current one', () => {
    const s = registered('sound', 'theme', 'assortment')
    s.applyMode('one')
    s.goTo('theme')
    s.toggle('assortment')
    expect(s.currentTitle).toBe('assortment')
    s.toggle('assortment')
    expect(s.currentTitle).toBe('assortment')
  })

  it('"all" and straight back to "one" keeps the section that was open', () => {
    const s = registered('sound', 'theme', 'work')
    s.applyMode('one')
    s.toggle('theme')
    s.setMode('all')
    s.setMode('one')
    expect(s.open).toEqual(['theme'])
  })

  it('applyMode reads the stored list again for the mode', () => {
    localStorage.setItem(OPEN_SECTIONS_KEY, '["work","work","",5,"sound"]')
    const s = registered('sound', 'work')
    s.applyMode('all')
    expect(s.open).toEqual(['work', 'sound'])
    s.applyMode('one')
    expect(s.open).toEqual(['sound'])
  })

  it('goTo opens a closed section even when another was open, scrolls to it and makes it current', () => {
    vi.stubGlobal('requestAnimationFrame', (run: () => void) => run())
    const s = registered('work', 'print')
    const element = document.createElement('section')
    element.scrollIntoView = vi.fn()
    s.setElement('print', element)
    s.applyMode('one')
    s.toggle('work')
    s.goTo('print')
    expect(s.open).toEqual(['print'])
    expect(s.currentTitle).toBe('print')
    expect(element.scrollIntoView).toHaveBeenCalledWith({ behavior: 'smooth', block: 'start' })
    s.goTo('print')
    expect(s.open).toEqual(['print'])
    vi.unstubAllGlobals()
  })

  it('goTo leaves a fixed section out of the open list, and scrolls to a later section once it is placed', () => {
    vi.stubGlobal('requestAnimationFrame', (run: () => void) => run())
    const s = registered('admin')
    s.applyMode('one')
    s.goTo('admin')
    expect(s.open).toEqual([])
    s.goTo('cz')
    expect(s.open).toEqual(['cz'])
    const element = document.createElement('section')
    element.scrollIntoView = vi.fn()
    s.register('cz', 'cz')
    s.setElement('cz', element)
    expect(element.scrollIntoView).toHaveBeenCalledOnce()
    vi.unstubAllGlobals()
  })
})
