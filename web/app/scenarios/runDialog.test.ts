// A workplace closed is a workplace forgotten: the scenario run dialog that
// was read for it must not keep the session (and with it the whole
// document) alive for the rest of the working day.
import { setFlagsFromString } from 'node:v8'
import { runInNewContext } from 'node:vm'
import { describe, expect, test } from 'vitest'
import { computed, effectScope, watchEffect } from 'vue'
import type { WorkSession } from '../workplace/workSession'
import { closeRunDialog, runDialogOf } from './runDialog'

setFlagsFromString('--expose-gc')
const collectGarbage = runInNewContext('gc') as () => void

describe('the scenario run dialog', () => {
  test('lets every closed workplace session go', async () => {
    const sessions: WeakRef<object>[] = []
    for (let i = 0; i < 3; i++) {
      const session = { document: { id: `doc-${i}`, positions: new Array(1000).fill(i) } }
      sessions.push(new WeakRef(session))
      // What the dialog's screen does: a computed read by its render, both
      // stopped when the screen goes.
      const screen = effectScope()
      screen.run(() => {
        const dialog = computed(() => runDialogOf(session as unknown as WorkSession))
        watchEffect(() => dialog.value)
      })
      closeRunDialog(session as unknown as WorkSession)
      screen.stop()
    }
    for (let i = 0; i < 5; i++) {
      await new Promise((resolve) => setTimeout(resolve, 0))
      collectGarbage()
    }
    expect(sessions.map((session) => session.deref() === undefined)).toEqual([true, true, true])
  })
})
