import { describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { useSettingsForm } from './settingsForm'

interface Stored {
  limit: number
  names: string[]
}

function form(answers: { save?: (edited: Stored) => Promise<Stored> } = {}) {
  const save = vi.fn(
    answers.save ?? (async (edited: Stored) => ({ ...edited, names: [...edited.names, 'от сервиса'] })),
  )
  const settings = useSettingsForm({
    load: async (): Promise<Stored> => ({ limit: 1, names: ['а'] }),
    edit: (loaded) => ({ ...loaded, names: [...loaded.names] }),
    save,
    errorText: (e) => `не сохранено: ${(e as Error).message}`,
    validate: (edited) => (edited.limit > 0 ? [] : ['Лимит больше нуля']),
    isDirty: (edited, loaded) => edited.limit !== loaded.limit,
  })
  return { settings, save }
}

describe('a settings form', () => {
  it('edits a copy and shows what the service answered to the save; a later change takes back "saved"', async () => {
    const { settings } = form()
    await settings.load()
    settings.edited.value!.names.push('б')
    expect(settings.loaded.value!.names).toEqual(['а'])
    settings.edited.value!.limit = 2
    expect(await settings.save()).toBe(true)
    expect(settings.edited.value).toEqual({ limit: 2, names: ['а', 'б', 'от сервиса'] })
    expect([settings.saved.value, settings.dirty.value]).toEqual([true, false])
    settings.edited.value!.limit = 3
    await nextTick()
    expect(settings.saved.value).toBe(false)
  })

  it.each([
    [
      'an invalid copy is not sent',
      { limit: 0 },
      undefined,
      { messages: ['Лимит больше нуля'], saveError: '', sent: 0 },
    ],
    [
      'a refused save keeps the copy',
      { limit: 5 },
      async () => Promise.reject(new Error('занято')),
      { messages: [], saveError: 'не сохранено: занято', sent: 1 },
    ],
  ] as const)('%s', async (_, change, answer, want) => {
    const { settings, save } = form({ save: answer })
    await settings.load()
    Object.assign(settings.edited.value!, change)
    expect(await settings.save()).toBe(false)
    expect(settings.edited.value!.limit).toBe(change.limit)
    expect([settings.messages.value, settings.saving.error, save.mock.calls.length]).toEqual([
      want.messages,
      want.saveError,
      want.sent,
    ])
    expect([settings.saved.value, settings.saving.busy]).toEqual([false, false])
  })

  it('stays loading until what the screen asks alongside has settled', async () => {
    const { settings } = form()
    let finish = () => {}
    const alongside = new Promise<void>((resolve) => (finish = resolve))
    const loaded = settings.load(alongside)
    await new Promise((r) => setTimeout(r, 0))
    expect(settings.loading.busy).toBe(true)
    finish()
    expect(await loaded).toBe(true)
    expect(settings.loading.busy).toBe(false)
  })
})
