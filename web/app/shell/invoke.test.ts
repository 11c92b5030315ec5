import { afterEach, describe, expect, it } from 'vitest'
import { installFakeShell, removeFakeShell } from '../../test-support/fakeShell'
import { insideShell, invoke } from './invoke'

afterEach(() => {
  removeFakeShell()
})

describe('invoke', () => {
  it('refuses outside the shell', async () => {
    expect(insideShell()).toBe(false)
    await expect(invoke('running_translated')).rejects.toBe(
      'Команда доступна только в приложении для компьютера',
    )
  })

  it('sends name and arguments and resolves with the JSON value', async () => {
    const seen = installFakeShell(async () => false)
    expect(insideShell()).toBe(true)
    await expect(invoke('running_translated')).resolves.toBe(false)
    await invoke('get_page_size', { printerName: 'Zebra' })
    expect(seen).toEqual([
      { cmd: 'running_translated', args: {} },
      { cmd: 'get_page_size', args: { printerName: 'Zebra' } },
    ])
  })

  it('rejects with the plain text of the host', async () => {
    installFakeShell(async () => {
      throw new Error('Command get_printer not found')
    })
    await expect(invoke('get_printer')).rejects.toBe('Command get_printer not found')
  })

  it('turns tagged bytes into an ArrayBuffer', async () => {
    installFakeShell(async () => ({ __varnoketBytes: btoa('%PDF-1.4') }))
    const buf = await invoke<ArrayBuffer>('render_test_page')
    expect(buf).toBeInstanceOf(ArrayBuffer)
    expect(new TextDecoder().decode(buf)).toBe('%PDF-1.4')
  })
})
