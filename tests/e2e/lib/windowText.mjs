// What the program's window says, read as a screen reader reads it: the texts
// of its shown widgets over the accessibility bus. This is the window itself,
// not the page in it, and it still speaks when the page is dead.
import { execFileSync, spawn } from 'node:child_process'
import { join } from 'node:path'
import { until } from './webdriver.mjs'

// The system's Python, which has the accessibility bindings.
const PYTHON = '/usr/bin/python3'

// Walks the program's own widgets only: the page's tree lives in its web
// process, which is dead or stopped when this is read.
const READER = `
import json, sys, gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi
pid = int(sys.argv[1])
texts = []
def walk(node, depth):
    if depth > 30:
        return
    states = node.get_state_set()
    if not states.contains(Atspi.StateType.SHOWING):
        return
    role = node.get_role_name()
    if role.startswith('document'):
        return
    name = node.get_name()
    if role == 'label' and name:
        texts.append(name)
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1)
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is not None and app.get_process_id() == pid:
        for j in range(app.get_child_count()):
            walk(app.get_child_at_index(j), 0)
print(json.dumps(texts))
`

/**
 * A session bus of the home's own, on which the program's widgets speak to
 * the accessibility bus; `env` then carries it for the program and for the
 * reader. Returns what stops it.
 */
export function withAccessibilityBus(home) {
  const address = `unix:path=${join(home.home, 'session-bus')}`
  const bus = spawn('dbus-daemon', ['--session', '--nofork', `--address=${address}`], {
    env: home.env,
    stdio: 'ignore',
  })
  home.env.DBUS_SESSION_BUS_ADDRESS = address
  delete home.env.NO_AT_BRIDGE
  return () => {
    // The accessibility bus the session bus started ends with it.
    bus.kill()
  }
}

/** The texts the window of program `pid` shows now. */
export function windowTexts(env, pid) {
  const out = execFileSync(PYTHON, ['-c', READER, String(pid)], {
    env,
    encoding: 'utf8',
    timeout: 30000,
  })
  return JSON.parse(out)
}

/** Waits until the window shows a text that `pattern` matches, and returns all it shows. */
export async function windowShows(env, pid, pattern, ms = 60000) {
  let last = []
  try {
    return await until(
      () => {
        try {
          last = windowTexts(env, pid)
        } catch {
          return null
        }
        return last.some((t) => pattern.test(t)) ? last : null
      },
      `the window to show ${pattern}`,
      ms,
    )
  } catch (e) {
    throw new Error(`${e.message}; it showed: ${JSON.stringify(last)}`)
  }
}
