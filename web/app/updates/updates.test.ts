import { describe, expect, it } from 'vitest'
import { parseChangelog, linkPieces } from './changelog'
import { cleanVersion, isNewerVersion } from './version'

describe('versions', () => {
  it.each([
    ['0.18.0', false],
    ['0.18', false],
    ['0.17.9', false],
    ['0.18.1', true],
    ['0.19', true],
    ['1.0.0-beta', true],
  ])('%s newer than 0.18.0: %s', (text, newer) => {
    expect(isNewerVersion(cleanVersion(text), '0.18.0')).toBe(newer)
  })

  it.each([
    ['  1.0.0-beta\n', '1.0.0'],
    ['0.19.', '0.19'],
    ['<b>1.0</b>', ''],
    ['v1.2', ''],
  ])('%j is shown as %j', (text, shown) => {
    expect(cleanVersion(text)).toBe(shown)
  })
})

describe('release history', () => {
  const text = [
    '# История',
    'Вступление',
    '## [десктоп] v0.18.1',
    '- **Печать.** Быстрее',
    '  и надежнее.',
    '  - **Мелочь** внутри',
    '## [десктоп] v0.18.2 · НЕ ВЫЛОЖЕНО',
    '- скрыто',
    '## [мобильная версия] 2.0',
    '- Камера',
    '## Февраль 2023',
    '- Начало',
    '---',
  ].join('\n')

  it('reads sections, items, sub-items, leads and continuations; drops unpublished ones', () => {
    expect(parseChangelog(text)).toEqual([
      {
        kind: 'desktop',
        title: 'v0.18.1',
        items: [
          { lead: 'Печать.', text: 'Быстрее и надежнее.', subItems: [{ lead: 'Мелочь', text: 'внутри' }] },
        ],
      },
      { kind: 'mobile', title: '2.0', items: [{ lead: '', text: 'Камера', subItems: [] }] },
      { kind: 'general', title: 'Февраль 2023', items: [{ lead: '', text: 'Начало', subItems: [] }] },
    ])
  })

  it('turns only http and https Markdown links into links', () => {
    expect(linkPieces('см. [сайт](https://x.ru/a) и [файл](file:///etc/passwd)')).toEqual([
      { kind: 'text', text: 'см. ' },
      { kind: 'link', text: 'сайт', href: 'https://x.ru/a' },
      { kind: 'text', text: ' и [файл](file:///etc/passwd)' },
    ])
  })
})
