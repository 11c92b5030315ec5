// @vitest-environment happy-dom
// The screen that gives people their roles, against the stand-in service: a
// change lands on its own row only, as the service stored it.
import { beforeEach, describe, expect, it } from 'vitest'
import { connectTo, standInForFile } from '../../../test-support/standIn'
import { useRolesEmployeesScreen } from './rolesEmployeesScreen'

const service = await standInForFile()
beforeEach(async () => {
  localStorage.clear()
  await connectTo(service)
})

describe('giving a role', () => {
  it.each([
    { who: 'the administrator', admin: true, roles: [['collector'], ['checker']], error: '' },
    { who: 'a worker', admin: false, roles: [[], ['checker']], error: 'Только администратор аккаунта' },
  ])('by $who', async ({ admin, roles, error }) => {
    service.desk({ worker: { ...service.deskState().worker, admin } })
    const screen = useRolesEmployeesScreen()
    await screen.load()
    await screen.toggle(screen.rows[0]!, 'collector')
    expect(screen.rows.map((e) => e.roles)).toEqual(roles)
    expect(service.deskState().employees.map((e) => e.roles)).toEqual(roles)
    expect([screen.saving.error, screen.saving.busy]).toEqual([error, false])
  })

  it('shows the retry instead of the list when the list does not come', async () => {
    service.script('employeeList', [{ payload: { errorCode: 'internal', error: 'Сбой' } }])
    const screen = useRolesEmployeesScreen()
    await screen.load()
    expect([screen.list.error, screen.noChecker]).toEqual(['Сбой', ''])
    await screen.load()
    expect([screen.list.error, screen.rows.length]).toEqual(['', 2])
  })
})
