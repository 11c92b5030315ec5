// @vitest-environment happy-dom
// The collecting-and-checking settings screen against the stand-in service:
// what it keeps of a refused change and of the reasons still being typed.
import { beforeEach, describe, expect, it } from 'vitest'
import { connectTo, standInForFile } from '../../../test-support/standIn'
import { useRolesSettingsScreen } from './rolesSettingsScreen'

const service = await standInForFile()
beforeEach(async () => {
  localStorage.clear()
  await connectTo(service)
})

async function openAs(admin: boolean) {
  service.desk({ worker: { ...service.deskState().worker, admin } })
  const screen = useRolesSettingsScreen()
  await screen.load()
  return screen
}

describe('who may edit positions', () => {
  it.each([
    { who: 'the administrator', admin: true, roles: ['checker'], saved: true, error: '' },
    { who: 'a worker', admin: false, roles: [], saved: false, error: 'Только администратор аккаунта' },
  ])('a switch pressed by $who', async ({ admin, roles, saved, error }) => {
    const screen = await openAs(admin)
    const shown = screen.editShown
    await screen.toggleEditing('checker')
    expect(screen.editing?.roles).toEqual(roles)
    expect(service.deskState().editQuantity.roles).toEqual(roles)
    expect([screen.editSaved, screen.edit.error, screen.edit.busy]).toEqual([saved, error, false])
    // A refused switch is drawn again in its old place.
    expect(screen.editShown).toBe(shown + 1)
  })
})

describe('the reasons still being typed', () => {
  it.each([
    { who: 'the administrator', admin: true, drafts: ['', ''], sent: true },
    { who: 'a worker', admin: false, drafts: ['Брак', 'Обед'], sent: false },
  ])('are saved with the others by $who, and kept when refused', async ({ admin, drafts, sent }) => {
    const screen = await openAs(admin)
    screen.settings!.shortfallReasons = ['Нет на складе']
    screen.shortfallDraft = 'Брак'
    screen.releaseDraft = 'Обед'
    await screen.save()
    expect([screen.shortfallDraft, screen.releaseDraft]).toEqual(drafts)
    expect(screen.saved).toBe(sent)
    const stored = service.deskState().controlSettings
    expect([stored.shortfallReasons, stored.releaseReasons]).toEqual(
      sent ? [['Нет на складе', 'Брак'], ['Обед']] : [[], []],
    )
    if (sent) expect(screen.settings!.shortfallReasons).toEqual(['Нет на складе', 'Брак'])
    else expect(screen.saving.error).toBe('Только администратор аккаунта')
  })
})
