// The program's processes as the kill tests see them: the program, the
// engine's helpers it started, and a kill -9 that leaves nothing that could
// still write.
import { execFileSync } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { until } from './webdriver.mjs'

export function programPid(driver) {
  return execFileSync('pgrep', ['-o', '-f', '--', driver.marker], { encoding: 'utf8' }).split('\n')[0]
}

function children(pid) {
  try {
    return execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' })
      .split('\n')
      .filter(Boolean)
  } catch {
    return []
  }
}

/** The page's web processes: the children of the program that run pages. */
export function webProcesses(driver) {
  try {
    return execFileSync('pgrep', ['-P', programPid(driver), '-x', 'WebKitWebProces'], { encoding: 'utf8' })
      .split('\n')
      .filter(Boolean)
  } catch {
    return []
  }
}

/** The program and everything it started, so that a kill leaves nothing that could still write. */
export function processTree(pid) {
  return [String(pid), ...children(pid).flatMap((child) => processTree(child))]
}

/** Resident memory of the program and every process it started, in MB. */
export function treeRssMb(driver) {
  let kb = 0
  for (const pid of processTree(programPid(driver))) {
    try {
      kb += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0)
    } catch {
      // A helper that ended meanwhile holds nothing.
    }
  }
  return kb / 1024
}

export function killProgram(driver) {
  execFileSync('kill', ['-9', ...processTree(programPid(driver))])
}

/** The engine's network process of this program (it keeps the page's storage), or none. */
export function networkProcess(driver) {
  try {
    return execFileSync('pgrep', ['-P', programPid(driver), '-f', 'WebKitNetworkProcess'], {
      encoding: 'utf8',
    })
      .split('\n')
      .filter(Boolean)[0]
  } catch {
    return undefined
  }
}

/** Kills the engine's network process and waits until the engine has started a new one. */
export async function killNetworkProcess(driver) {
  const first = networkProcess(driver)
  execFileSync('kill', ['-9', first])
  await until(() => {
    const now = networkProcess(driver)
    return now && now !== first
  }, 'the engine to start a new network process')
}
