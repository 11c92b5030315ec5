// Filtering and sorting a list of 5,000 documents per keystroke, in
// Chromium, with the list's own code bundled as the page builds it.
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const WEB = resolve(fileURLToPath(import.meta.url), '../../web')
const need = createRequire(join(WEB, 'package.json'))
const { build } = await import(pathToFileURL(need.resolve('vite')).href)
const { chromium } = need('playwright-core')

const DOCUMENTS = 5000
const GOAL_MS = 16

// Runs in the page: a list like a busy warehouse's, then the worker types
// a few searches letter by letter (and erases them) under every order.
const ENTRY = `
import { goneDocuments, listChoices, orderedDocuments, searchDocuments, SORT_OPTIONS } from '${WEB}/app/lists/listView.ts'
import { initialRoleState } from '${WEB}/app/documents/roles.ts'

let seed = 7
const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647)
const names = ['ООО Ромашка', 'ИП Сидоров', 'АО Ёлка', 'ООО Вектор', 'Иванов И. И.', 'ТД Север', 'ООО Альфа-Трейд']
const statuses = ['pending', 'pending', 'in_progress', 'completed']
const listed = Array.from({ length: ${DOCUMENTS} }, (_, i) => ({
  id: 'd' + i,
  type: 'order',
  number: String(Math.floor(random() * 100000)).padStart(5, '0') + (random() < 0.1 ? '-Б' : ''),
  date: new Date(Date.UTC(2026, 0, 1) + Math.floor(random() * 3e10)).toISOString().replace('T', ' ').slice(0, 19),
  counterparty: names[i % names.length] + ' ' + (i % 97),
  warehouse: 'Основной',
  status: statuses[i % statuses.length],
  totalPositions: 5,
  checkedPositions: 0,
  products: [],
}))
const completed = new Map(listed.filter((d, i) => i % 50 === 0).map((d, i) => [d.id, { at: Date.now() - i * 1000, by: '' }]))
const roles = initialRoleState()
const gone = goneDocuments('order', listed, completed)
const queries = ['00123', 'ромашка 1', 'ёлка', '4-б']

window.runBench = () => {
  const keystroke = []
  const full = []
  for (let round = 0; round < 3; round++) {
    for (const { key: sort } of SORT_OPTIONS) {
      for (const choice of listChoices(roles)) {
        const selection = { listed, gone, completed, roles, choice, sort }
        const ordered = orderedDocuments(selection)
        for (const query of queries) {
          const typed = [...Array(query.length).keys()].map((n) => query.slice(0, n + 1))
          for (const text of [...typed, ...typed.reverse().slice(1), '']) {
            let t = performance.now()
            searchDocuments(ordered, text).length
            keystroke.push(performance.now() - t)
            t = performance.now()
            searchDocuments(orderedDocuments(selection), text).length
            full.push(performance.now() - t)
          }
        }
      }
    }
  }
  return { keystroke, full }
}
`

function p95(samples) {
  const sorted = [...samples].sort((a, b) => a - b)
  return sorted[Math.floor(sorted.length * 0.95)]
}

const temp = await mkdtemp(join(tmpdir(), 'varnoket-list-bench-'))
let browser
try {
  const entry = join(temp, 'entry.ts')
  await writeFile(entry, ENTRY)
  await build({
    configFile: false,
    root: WEB,
    logLevel: 'error',
    define: { 'process.env.NODE_ENV': JSON.stringify('production') },
    build: {
      outDir: join(temp, 'out'),
      emptyOutDir: true,
      minify: true,
      lib: { entry, formats: ['iife'], name: 'listBench', fileName: () => 'bench.js' },
    },
  })
  const script = await readFile(join(temp, 'out', 'bench.js'), 'utf8')
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run'],
  })
  const page = await browser.newPage()
  page.on('pageerror', (e) => console.error('[bench page]', e.message))
  await page.setContent('<!doctype html><meta charset="utf-8"><title>list bench</title>')
  await page.addScriptTag({ content: script })
  await page.evaluate(() => window.runBench()) // warm-up
  const { keystroke, full } = await page.evaluate(() => window.runBench())
  const line = (what, samples) =>
    `${what}: p95 ${p95(samples).toFixed(2)} ms, goal < ${GOAL_MS} ms (${samples.length} keystrokes) ${p95(samples) < GOAL_MS ? 'ok' : 'OVER'}`
  console.log(line(`list of ${DOCUMENTS} documents, search over the ordered rows per keystroke`, keystroke))
  console.log(line(`list of ${DOCUMENTS} documents, filter + sort + search from scratch per keystroke`, full))
} finally {
  await browser?.close()
  await rm(temp, { recursive: true, force: true })
}
