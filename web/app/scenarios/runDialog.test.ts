// A workplace closed is a workplace forgotten: the scenario run dialog that
// was read for it must not keep itself (and what its screen read) alive for
// the rest of the working day.
import { setFlagsFromString } from 'node:v8'
import { runInNewContext } from 'node:vm'
import { describe, expect, test } from 'vitest'
import { computed, effectScope, watchEffect } from 'vue'
import { scenarioRun } from './runDialog'

setFlagsFromString('--expose-gc')
const collectGarbage = runInNewContext('gc') as () => void

describe('the scenario run dialog', () => {
  test("lets every closed workplace's run go", async () => {
    const runs: WeakRef<object>[] = []
    for (let i = 0; i < 3; i++) {
      const run = scenarioRun(`doc-${i}`)
      runs.push(new WeakRef(run))
      // What the dialog's screen does: a computed read by its render, both
      // stopped when the screen goes.
      const screen = effectScope()
      screen.run(() => {
        const dialog = computed(() => run.dialog)
        watchEffect(() => dialog.value)
      })
      run.close()
      screen.stop()
    }
    for (let i = 0; i < 5; i++) {
      await new Promise((resolve) => setTimeout(resolve, 0))
      collectGarbage()
    }
    expect(runs.map((run) => run.deref() === undefined)).toEqual([true, true, true])
  })
})
