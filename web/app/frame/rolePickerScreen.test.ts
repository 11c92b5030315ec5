// The role question: what each kind of question sends, and what the worker
// reads when the service says no or does not answer.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { resetAllHooks } from '../hooks/registry'
import { RefusalError } from '../realtime'
import type { PickerMode } from './rolePicker'
import { SAVE_FAILED_TEXT, useRolePickerScreen } from './rolePickerScreen'
import { configureFrameServices, type MenuRoles } from './services'

const roles: MenuRoles = { enabled: true, isAdmin: false, roles: ['collector', 'checker'], activeRole: null }
const refusal = new RefusalError('refused', { code: 'role-not-assigned', message: '' })

afterEach(() => resetAllHooks())

describe('the role question', () => {
  it.each<[string, PickerMode, number, Error | null, string, string[], string | null]>([
    [
      'a first choice sends every role chosen',
      'select',
      2,
      null,
      'selectRoles',
      ['collector', 'checker'],
      null,
    ],
    ['the role for now is switched to', 'active', 1, null, 'switchRole', ['checker'], null],
    ['a change of role is switched to', 'switch', 0, null, 'switchRole', ['collector'], null],
    [
      'a refusal is told in its own words',
      'switch',
      1,
      refusal,
      'switchRole',
      ['checker'],
      'Эта роль вам не назначена. Попросите администратора добавить ее.',
    ],
    [
      'no answer asks to try again',
      'select',
      0,
      new Error('timeout'),
      'selectRoles',
      ['collector'],
      SAVE_FAILED_TEXT,
    ],
  ])('%s', async (_what, mode, index, failure, sent, values, error) => {
    const calls: [string, string[]][] = []
    const answer = async (name: string, given: string[]) => {
      calls.push([name, given])
      if (failure) throw failure
    }
    configureFrameServices({
      selectRoles: (given) => answer('selectRoles', given),
      switchRole: (role) => answer('switchRole', [role]),
    })
    const close = vi.fn()
    const screen = useRolePickerScreen({ mode, roles }, close)
    const choosing = screen.choose(screen.choices[index]!)
    expect(screen.busy).toBe(true)
    await choosing
    expect(calls).toEqual([[sent, values]])
    expect(screen.error).toBe(error)
    expect(close).toHaveBeenCalledTimes(error === null ? 1 : 0)
    expect(screen.busy).toBe(false)
  })
})
