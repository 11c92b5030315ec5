import { afterEach, describe, expect, it } from 'vitest'
import { insideShell, invoke } from './invoke'

type Posted = { cmd: string; args: Record<string, unknown> }

function installHandler(reply: (m: Posted) => Promise<unknown>) {
  ;(globalThis as Record<string, unknown>).webkit = {
    messageHandlers: { varnoket: { postMessage: (m: Posted) => reply(m) } },
  }
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).webkit
})

describe('invoke', () => {
  it('refuses outside the shell', async () => {
    expect(insideShell()).toBe(false)
    await expect(invoke('running_translated')).rejects.toBe(
      'Команда доступна только в приложении для компьютера',
    )
  })

  it('sends name and arguments and resolves with the JSON value', async () => {
    const seen: Posted[] = []
    installHandler(async (m) => {
      seen.push(m)
      return false
    })
    expect(insideShell()).toBe(true)
    await expect(invoke('running_translated')).resolves.toBe(false)
    await invoke('get_page_size', { printerName: 'Zebra' })
    expect(seen).toEqual([
      { cmd: 'running_translated', args: {} },
      { cmd: 'get_page_size', args: { printerName: 'Zebra' } },
    ])
  })

  it('rejects with the plain text of the host', async () => {
    installHandler(async () => {
      throw new Error('Command get_printer not found')
    })
    await expect(invoke('get_printer')).rejects.toBe('Command get_printer not found')
  })

  it('turns tagged bytes into an ArrayBuffer', async () => {
    installHandler(async () => ({ __varnoketBytes: btoa('%PDF-1.4') }))
    const buf = await invoke<ArrayBuffer>('render_test_page')
    expect(buf).toBeInstanceOf(ArrayBuffer)
    expect(new TextDecoder().decode(buf)).toBe('%PDF-1.4')
  })
})
