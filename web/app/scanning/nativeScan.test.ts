import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { codeOfNativeEvent, extractNativeScan } from './nativeScan'

beforeEach(() => {
  localStorage.clear()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => vi.restoreAllMocks())

describe('native broadcast', () => {
  it.each([
    [
      'the first known field in order',
      { action: 'a', data: '22222222', barcode_string: '11111111' },
      '11111111',
    ],
    ['a vendor field', { action: 'a', 'com.ubx.datawedge.data_string': '4600000000017' }, '4600000000017'],
    [
      'skipping short, "null" and byte-array values',
      { action: 'a', value: '123', code: 'null', result: '[B@1f2e', data: '4600' },
      '4600',
    ],
    ['nothing when no field is usable', { action: 'a', extra: '4600000000017' }, null],
  ])('%s', (_name, broadcast, code) => {
    expect(extractNativeScan(broadcast)).toBe(code)
  })

  it('the field that worked is tried first for the same action, even when short', () => {
    extractNativeScan({ action: 'scan.A', scan_data: '4600000000017' })
    expect(JSON.parse(localStorage.getItem('vn_native_scanner_source') ?? '')).toEqual({
      action: 'scan.A',
      field: 'scan_data',
    })
    expect(extractNativeScan({ action: 'scan.A', scan_data: '12', data: '99999999' })).toBe('12')
    expect(extractNativeScan({ action: 'scan.B', scan_data: '12', data: '99999999' })).toBe('99999999')
  })

  it('a detail that is not JSON is dropped with a warning', () => {
    expect(codeOfNativeEvent('{oops')).toBeNull()
    expect(console.warn).toHaveBeenCalledWith('[scanner] native-scan не распарсился как JSON')
  })
})
