// A crash as the machine sees it: kill -9 of the program and everything it
// started, so that nothing is left that could still write.
import { execFileSync } from 'node:child_process'

function processTree(pid) {
  let children = []
  try {
    children = execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' })
      .split('\n')
      .filter(Boolean)
  } catch {
    // no children
  }
  return [String(pid), ...children.flatMap((child) => processTree(child))]
}

/** Kills the program a driver started, with its children, and the driver. */
export function killProgram(driver) {
  const pid = execFileSync('pgrep', ['-f', '--', driver.marker], { encoding: 'utf8' }).split('\n')[0]
  execFileSync('kill', ['-9', ...processTree(pid)])
  driver.proc.kill()
}
