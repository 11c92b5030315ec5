import { afterEach, describe, expect, it } from 'vitest'
import {
  accountMode,
  documentTypeOffered,
  isStandalone,
  readAccountMode,
  reloadAccountMode,
  writeAccountMode,
} from './accountMode'

afterEach(() => {
  localStorage.clear()
  reloadAccountMode()
})

describe('account mode', () => {
  it.each([
    [null, true],
    ['{"moysklad":false}', false],
    ['{"moysklad":true}', true],
    ['{"moysklad":"false"}', true],
    ['{"moysklad":0}', true],
    ['{}', true],
    ['false', true],
    ['not json', true],
  ])('stored %s reads as moysklad %s', (stored, moysklad) => {
    if (stored !== null) localStorage.setItem('vn_account_mode', stored)
    expect(readAccountMode()).toEqual({ moysklad })
  })

  it('writes storage unless memory-only, and the menu-facing state follows', () => {
    writeAccountMode({ moysklad: false })
    expect(localStorage.getItem('vn_account_mode')).toBe('{"moysklad":false}')
    expect([isStandalone(), documentTypeOffered('shipment'), documentTypeOffered('order')]).toEqual([
      true,
      true,
      false,
    ])
    writeAccountMode({ moysklad: true }, false)
    expect(accountMode.value).toEqual({ moysklad: true })
    expect(localStorage.getItem('vn_account_mode')).toBe('{"moysklad":false}')
    reloadAccountMode()
    expect(isStandalone()).toBe(true)
  })

  it('keeps the mode in memory when storage refuses the write', () => {
    const setItem = Storage.prototype.setItem
    Storage.prototype.setItem = () => {
      throw new Error('quota')
    }
    try {
      writeAccountMode({ moysklad: false })
    } finally {
      Storage.prototype.setItem = setItem
    }
    expect(isStandalone()).toBe(true)
  })
})
