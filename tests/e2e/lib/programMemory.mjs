// The memory the program's processes hold, read from /proc: the window's and
// the page's processes together, and the engine's network process.
import { readFileSync } from 'node:fs'
import { sleep } from './webdriver.mjs'
import { networkProcess, programPid, webProcesses } from './processes.mjs'

function rssMb(pid) {
  try {
    return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) / 1024
  } catch {
    return 0
  }
}

/** The window's and the page's processes together, and the engine's network process, in MB. */
export function memory(driver) {
  const windowAndPage =
    rssMb(programPid(driver)) + webProcesses(driver).reduce((sum, pid) => sum + rssMb(pid), 0)
  const network = networkProcess(driver)
  return { windowAndPage, network: network ? rssMb(network) : 0 }
}

/** Samples the memory until stopped; gives the peaks above `idle`. */
export function watchMemory(driver, idle) {
  const peak = { windowAndPage: 0, network: 0 }
  let running = true
  const sampling = (async () => {
    while (running) {
      const now = memory(driver)
      peak.windowAndPage = Math.max(peak.windowAndPage, now.windowAndPage - idle.windowAndPage)
      peak.network = Math.max(peak.network, now.network - idle.network)
      await sleep(100)
    }
  })()
  return async () => {
    running = false
    await sampling
    return { windowAndPage: Math.round(peak.windowAndPage), network: Math.round(peak.network) }
  }
}
