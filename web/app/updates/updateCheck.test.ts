import { afterEach, describe, expect, it, vi } from 'vitest'
import { downloadFolder, findNewVersion, versionFiles } from './updateCheck'

function serveFiles(files: Record<string, string | Error>) {
  const asked: string[] = []
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    expect(init.cache).toBe('no-store')
    const name = url.slice(url.lastIndexOf('/') + 1)
    asked.push(name)
    const body = files[name]
    if (body instanceof Error) throw body
    return new Response(body ?? 'missing', { status: body === undefined ? 404 : 200 })
  })
  return asked
}

describe('update check', () => {
  afterEach(() => vi.unstubAllGlobals())

  it('tries the platform file, then the general one', () => {
    expect(versionFiles('linux', '')).toEqual(['version-linux.txt', 'version.txt'])
    expect(versionFiles('macos', 'macos-arm64')).toEqual([
      'version-macos-arm64.txt',
      'version-macos.txt',
      'version.txt',
    ])
    expect(versionFiles(null, '')).toEqual(['version.txt'])
    expect(downloadFolder()).toMatch(/^https?:\/\/[^/]+\/docs\/download\/desktop$/)
  })

  it.each([
    [
      { 'version-linux.txt': '  \n', 'version.txt': '0.19.0' },
      '0.19.0',
      ['version-linux.txt', 'version.txt'],
    ],
    [{ 'version-linux.txt': '0.18', 'version.txt': '9.0' }, null, ['version-linux.txt']],
    [
      { 'version-linux.txt': new Error('down'), 'version.txt': '1.0.0-rc1' },
      '1.0.0',
      ['version-linux.txt', 'version.txt'],
    ],
    [{ 'version.txt': '<img src=x>' }, null, ['version-linux.txt', 'version.txt']],
    // A file larger than any version file is not read to its end.
    [
      { 'version-linux.txt': `9.9.9${' '.repeat(5000)}`, 'version.txt': '0.19.0' },
      '0.19.0',
      ['version-linux.txt', 'version.txt'],
    ],
    [{}, null, ['version-linux.txt', 'version.txt']],
  ])('%o gives %s', async (files, version, asked) => {
    const seen = serveFiles(files)
    expect(await findNewVersion(['version-linux.txt', 'version.txt'])).toBe(version)
    expect(seen).toEqual(asked)
  })
})
