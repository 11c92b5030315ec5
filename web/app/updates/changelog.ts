// Reading the release history from its line format.

export type SectionKind = 'desktop' | 'mobile' | 'general'

export interface ChangelogEntry {
  /** The part in double asterisks at the start, without them; empty when none. */
  lead: string
  text: string
}

export interface ChangelogItem extends ChangelogEntry {
  subItems: ChangelogEntry[]
}

export interface ChangelogSection {
  kind: SectionKind
  title: string
  items: ChangelogItem[]
}

const TAGS: readonly [string, SectionKind][] = [
  ['[десктоп]', 'desktop'],
  ['[мобильная версия]', 'mobile'],
]

export const SECTION_LABELS: Record<SectionKind, string> = {
  desktop: 'десктоп · Windows и Mac',
  mobile: 'мобильная версия',
  general: '',
}

function entryOf(raw: string): ChangelogEntry {
  const text = raw.trim()
  const bold = /^\*\*(.+?)\*\*\s*(.*)$/s.exec(text)
  return bold ? { lead: bold[1] ?? '', text: bold[2] ?? '' } : { lead: '', text }
}

function sectionOf(rawTitle: string): ChangelogSection {
  const title = rawTitle.trim()
  for (const [tag, kind] of TAGS) {
    if (title.startsWith(tag)) return { kind, title: title.slice(tag.length).trim(), items: [] }
  }
  return { kind: 'general', title, items: [] }
}

export function parseChangelog(source: string): ChangelogSection[] {
  const sections: ChangelogSection[] = []
  let section: ChangelogSection | null = null
  let item: ChangelogItem | null = null
  for (const line of source.split(/\r?\n/)) {
    if (line.startsWith('## ')) {
      section = sectionOf(line.slice(3))
      sections.push(section)
      item = null
    } else if (line.startsWith('- ') && section) {
      item = { ...entryOf(line.slice(2)), subItems: [] }
      section.items.push(item)
    } else if (line.startsWith('  - ') && item) {
      item.subItems.push(entryOf(line.slice(4)))
    } else if (line.startsWith('  ') && item && line.trim()) {
      item.text = `${item.text} ${line.trim()}`
    }
  }
  return sections.filter((s) => !/не выложено/i.test(s.title))
}

export type TextPiece = { kind: 'text'; text: string } | { kind: 'link'; text: string; href: string }

/** Splits item text into plain runs and Markdown links with an http or https address. */
export function linkPieces(text: string): TextPiece[] {
  const pieces: TextPiece[] = []
  const pattern = /\[([^\]]+)\]\((https?:\/\/[^\s)]+)\)/g
  let at = 0
  for (const match of text.matchAll(pattern)) {
    const index = match.index ?? 0
    if (index > at) pieces.push({ kind: 'text', text: text.slice(at, index) })
    pieces.push({ kind: 'link', text: match[1] ?? '', href: match[2] ?? '' })
    at = index + match[0].length
  }
  if (at < text.length) pieces.push({ kind: 'text', text: text.slice(at) })
  return pieces
}
