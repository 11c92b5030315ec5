// A busy machine: one process per core spinning for as long as a test needs
// it, as when the program shares the computer with other work.
import { spawn } from 'node:child_process'
import { availableParallelism } from 'node:os'

/** Starts the load; the returned function ends it. */
export function loadEveryCore() {
  const spinners = Array.from({ length: availableParallelism() }, () =>
    spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }),
  )
  return () => {
    for (const spinner of spinners) spinner.kill('SIGKILL')
  }
}
