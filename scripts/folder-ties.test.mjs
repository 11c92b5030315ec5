// The house rules of web/ refuse each way of breaking them with one line that
// names the file: each case plants one fault in a scratch copy of web/ and
// runs the tie check or lint on it.
//
//   node --test scripts/folder-ties.test.mjs
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { spawnSync } from 'node:child_process'
import { cpSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync, readdirSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join, relative, resolve } from 'node:path'

const here = dirname(new URL(import.meta.url).pathname)
const web = resolve(here, '../web')

function scratchCopy() {
  const dir = mkdtempSync(join(tmpdir(), 'web-house-'))
  for (const entry of readdirSync(web)) {
    if (['node_modules', 'dist', 'test-results'].includes(entry)) continue
    cpSync(join(web, entry), join(dir, entry), { recursive: true })
  }
  symlinkSync(join(web, 'node_modules'), join(dir, 'node_modules'))
  return dir
}

function ties(dir) {
  return spawnSync(process.execPath, [join(here, 'folder-ties.mjs'), dir], { encoding: 'utf8' })
}

// Lint's findings, one line each: "file:line:column: message".
function lint(dir, file) {
  const run = spawnSync(join(web, 'node_modules/.bin/eslint'), ['--format', 'json', file], {
    cwd: dir,
    encoding: 'utf8',
  })
  const found = JSON.parse(run.stdout || '[]').flatMap((result) =>
    result.messages.map((m) => `${relative(dir, result.filePath)}:${m.line}:${m.column}: ${m.message}`),
  )
  return { status: run.status, stdout: found.join('\n'), stderr: run.stderr }
}

function plant(dir, file, text) {
  writeFileSync(join(dir, file), text)
}

function append(dir, file, text) {
  writeFileSync(join(dir, file), readFileSync(join(dir, file), 'utf8') + text)
}

const cases = [
  {
    name: 'a screen module back in its domain',
    check: 'ties',
    plant: (dir) => plant(dir, 'app/queue/sendQueueScreen.ts', 'export const x = 1\n'),
    line: /app\/queue\/sendQueueScreen\.ts is a screen module outside app\/composers\//,
  },
  {
    name: 'a domain that builds a screen action',
    check: 'ties',
    plant: (dir) =>
      plant(
        dir,
        'app/reports/actions.ts',
        "export { screenAction } from '../composers/shared/screenAction'\n",
      ),
    line: /app\/reports\/actions\.ts -> app\/composers\/shared\/screenAction\.ts: app\/reports \(floor \d+\) imports app\/composers\/shared/,
  },
  {
    name: 'a domain importing a screen module',
    check: 'ties',
    plant: (dir) =>
      plant(
        dir,
        'app/queue/peek.ts',
        "export { useSendQueueScreen } from '../composers/queue/sendQueueScreen'\n",
      ),
    line: /app\/queue\/peek\.ts -> app\/composers\/queue\/sendQueueScreen\.ts: app\/queue \(floor \d+\) imports app\/composers\/queue/,
  },
  {
    name: 'two screen areas of composers/ tied',
    check: 'ties',
    plant: (dir) => {
      plant(
        dir,
        'app/composers/queue/peek.ts',
        "export { useTimesheetScreen } from '../reports/timesheetScreen'\n",
      )
      plant(
        dir,
        'app/composers/reports/peek.ts',
        "export { useSendQueueScreen } from '../queue/sendQueueScreen'\n",
      )
    },
    line: /app\/composers\/queue\/peek\.ts -> app\/composers\/reports\/timesheetScreen\.ts: app\/composers\/queue \(floor 13\) imports app\/composers\/reports \(floor 13\)/,
  },
  {
    name: 'views gathered by a pattern',
    check: 'lint',
    file: 'app/frame/screens.ts',
    plant: (dir) =>
      plant(dir, 'app/frame/screens.ts', "export const screens = import.meta.glob('../../views/**/*.vue')\n"),
    line: /app\/frame\/screens\.ts:1:\d+: Import each screen by name/,
  },
  {
    name: 'a busy block written out in a screen module',
    check: 'lint',
    file: 'app/composers/queue/sendQueueScreen.ts',
    plant: (dir) =>
      append(
        dir,
        'app/composers/queue/sendQueueScreen.ts',
        'export async function busy(mark: { on: boolean }, work: () => Promise<void>) {\n  mark.on = true\n  try {\n    await work()\n  } finally {\n    mark.on = false\n  }\n}\n',
      ),
    line: /app\/composers\/queue\/sendQueueScreen\.ts:\d+:\d+: A screen marks its work busy/,
  },
]

test('the clean tree passes the tie check', () => {
  const run = ties(web)
  assert.equal(run.status, 0, run.stderr)
})

for (const fault of cases) {
  test(`refused: ${fault.name}`, () => {
    const dir = scratchCopy()
    try {
      fault.plant(dir)
      const run = fault.check === 'ties' ? ties(dir) : lint(dir, fault.file)
      assert.notEqual(run.status, 0, 'the planted fault passed')
      const lines = `${run.stdout}${run.stderr}`.split('\n')
      assert.ok(
        lines.some((line) => fault.line.test(line)),
        `no line says ${fault.line}:\n${run.stdout}${run.stderr}`,
      )
    } finally {
      rmSync(dir, { recursive: true, force: true })
    }
  })
}
