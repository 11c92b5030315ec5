// The role question: what each kind of question sends, and what the worker
// reads when the service says no or does not answer.
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { RoleState } from '../documents/roles'
import { answerLocally, type Reply } from '../realtime'
import type { PickerMode } from './rolePicker'
import { SAVE_FAILED_TEXT, useRolePickerScreen } from './rolePickerScreen'

const roles: RoleState = {
  enabled: true,
  isAdmin: false,
  roles: ['collector', 'checker'],
  activeRole: null,
  permissions: [],
}
const refusal: Reply = { errorCode: 'role-not-assigned' }

beforeEach(() => setActivePinia(createPinia()))
afterEach(() => answerLocally(null))

describe('the role question', () => {
  // reply: the service's answer; null: none comes.
  it.each<[string, PickerMode, number, Reply | null, string, Reply, string | null]>([
    [
      'a first choice sends every role chosen',
      'select',
      2,
      {},
      'roleSelect',
      { roles: ['collector', 'checker'] },
      null,
    ],
    ['the role for now is switched to', 'active', 1, {}, 'roleSwitch', { role: 'checker' }, null],
    ['a change of role is switched to', 'switch', 0, {}, 'roleSwitch', { role: 'collector' }, null],
    [
      'a refusal is told in its own words',
      'switch',
      1,
      refusal,
      'roleSwitch',
      { role: 'checker' },
      'Эта роль вам не назначена. Попросите администратора добавить ее.',
    ],
    [
      'no answer asks to try again',
      'select',
      0,
      null,
      'roleSelect',
      { roles: ['collector'] },
      SAVE_FAILED_TEXT,
    ],
  ])('%s', async (_what, mode, index, reply, sent, values, error) => {
    const calls: [string, Reply][] = []
    answerLocally((name, payload) => {
      calls.push([name, payload])
      return reply && Promise.resolve([reply])
    })
    const close = vi.fn()
    const screen = useRolePickerScreen({ mode, roles }, close)
    const choosing = screen.choose(screen.choices[index]!)
    expect(screen.saving.busy).toBe(true)
    await choosing
    expect(calls).toEqual([[sent, expect.objectContaining(values)]])
    expect(screen.saving.error || null).toBe(error)
    expect(close).toHaveBeenCalledTimes(error === null ? 1 : 0)
    expect(screen.saving.busy).toBe(false)
  })
})
