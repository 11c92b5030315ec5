import { afterEach, describe, expect, it } from 'vitest'
import { installFakeShell, removeFakeShell } from '../../test-support/fakeShell'
import { pictureSource } from './picture'

afterEach(() => {
  removeFakeShell()
})

const PHOTO = 'https://img.example/p/a b.jpg?size=2'

describe('where a goods photo is shown from', () => {
  it.each([
    [
      'an https photo, through the picture scheme',
      PHOTO,
      `picture://localhost/?url=${encodeURIComponent('https://img.example/p/a%20b.jpg?size=2')}`,
    ],
    [
      'a data picture, as it is',
      'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
      'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
    ],
    [
      'a data picture of 16,000 x 16,000 pixels: none',
      `data:image/png;base64,${btoa(String.fromCharCode(0x89, ...'PNG\r\n\x1a\n\0\0\0\rIHDR\0\0>\x80\0\0>\x80\b\0\0\0\0'.split('').map((c) => c.charCodeAt(0))))}`,
      undefined,
    ],
    [
      "the demo's own drawing, as it is",
      'data:image/svg+xml;charset=utf-8,%3Csvg%3E',
      'data:image/svg+xml;charset=utf-8,%3Csvg%3E',
    ],
    ['a plain http photo: none', 'http://img.example/a.jpg', undefined],
    ['a photo with a user part: none', 'https://user:secret@img.example/a.jpg', undefined],
    ['no link: none', undefined, undefined],
  ])('inside the shell: %s', (_what, url, shown) => {
    installFakeShell(async () => null)
    expect(pictureSource(url)).toBe(shown)
  })

  it('in a plain browser loads an https photo directly', () => {
    expect(pictureSource(PHOTO)).toBe('https://img.example/p/a%20b.jpg?size=2')
    expect(pictureSource('https://user:secret@img.example/a.jpg')).toBeUndefined()
  })
})
