import { describe, expect, it } from 'vitest'
import { deviceCode, formatSupportCode, supportCodeShown } from './deviceCode'
import { platformLabelOf } from './platformLabel'

// FNV-1a 32 of "a" is 0xe40c292c; of "foobar" 0xbf9cf968 (published test vectors).
describe('device code', () => {
  it.each([
    ['', ''],
    ['a', String((0xe40c292c % 900000) + 100000)],
    ['foobar', String((0xbf9cf968 % 900000) + 100000)],
  ])('%s gives %s', (id, code) => {
    expect(deviceCode(id)).toBe(code)
  })

  it('hashes UTF-16 code units, not bytes', () => {
    const unit = BigInt('ё'.charCodeAt(0))
    const hash = ((2166136261n ^ unit) * 16777619n) % 2n ** 32n
    expect(deviceCode('ё')).toBe(String((hash % 900000n) + 100000n))
  })

  it('shows the stored code, else the device code with "00"', () => {
    expect(supportCodeShown('87654321', 'a')).toBe('87654321')
    expect(supportCodeShown('123', 'a')).toBe(`${deviceCode('a')}00`)
    expect(supportCodeShown('', '')).toBe('')
    expect(formatSupportCode('12345600')).toBe('1234-5600')
    expect(formatSupportCode('1234560')).toBe('')
  })
})

describe('platform label', () => {
  it.each([
    ['linux', 'x86_64', 'Linux x64'],
    ['linux', 'aarch64', 'Linux arm64'],
    ['windows', 'i686', 'Windows x86'],
    ['macos', 'x86_64', 'macOS Intel'],
    ['android', 'arm', 'Android armv7'],
    ['freebsd', 'x86_64', 'Десктоп'],
    ['', '', 'Десктоп'],
  ])('%s %s', (platform, arch, label) => {
    expect(platformLabelOf(platform, arch)).toBe(label)
  })
})
