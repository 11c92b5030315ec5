#!/usr/bin/env node
// Holds the floors of the web app: a folder of web/app imports only folders
// on a lower floor of web/README.md, screen modules stand only in
// app/composers/, and no folders import each other in a loop, through .vue
// files too (lint's parser reads them, but no lint rule sees a tie that spans
// folders). The folders are the domains of web/app, each screen area of
// app/composers/ and the screen areas of web/views; files standing straight
// in any of them count as a folder of their own. Each fault is one line that
// names the file. Tests are left out.
//
//   node scripts/folder-ties.mjs [web folder]
import { readdirSync, readFileSync, existsSync, statSync } from 'node:fs'
import { dirname, join, relative, resolve, sep } from 'node:path'

const webRoot = resolve(process.argv[2] ?? join(dirname(new URL(import.meta.url).pathname), '../web'))
const roots = ['app', 'views']

function sourceFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name)
    if (entry.isDirectory()) return sourceFiles(path)
    if (/\.(test|bench)\.ts$/.test(entry.name)) return []
    return /\.(ts|vue)$/.test(entry.name) ? [path] : []
  })
}

// A .vue file's imports stand in its <script> blocks only.
function scriptText(path) {
  const text = readFileSync(path, 'utf8')
  if (!path.endsWith('.vue')) return text
  return [...text.matchAll(/<script\b[^>]*>([\s\S]*?)<\/script>/g)].map((m) => m[1]).join('\n')
}

const SPECIFIER = /(?:\bfrom\s*|\bimport\s*\(?\s*)(['"])([^'"]+)\1/g

function importedFiles(path) {
  return [...scriptText(path).matchAll(SPECIFIER)]
    .map((m) => m[2])
    .filter((spec) => spec.startsWith('.'))
    .map((spec) => resolveImport(dirname(path), spec))
    .filter((target) => target !== null)
}

function resolveImport(fromDir, spec) {
  const base = resolve(fromDir, spec)
  for (const candidate of [base, `${base}.ts`, join(base, 'index.ts')]) {
    if (existsSync(candidate) && statSync(candidate).isFile()) return candidate
  }
  return null
}

// `app/accounts` for web/app/accounts/x.ts, `app/config.ts` for web/app/config.ts,
// `views/menu` for web/views/menu/MenuView.vue, `app/composers/admin` for
// web/app/composers/admin/x.ts, `app/composers` for web/app/composers/workplace.ts.
function folderOf(path) {
  const [root, first, second, third] = relative(webRoot, path).split(sep)
  if (!roots.includes(root) || first === undefined) return null
  if (root === 'app' && first === 'composers')
    return third === undefined ? 'app/composers' : `app/composers/${second}`
  return `${root}/${first}`
}

// Tarjan's strongly connected components over the folder graph.
function circles(graph) {
  const index = new Map()
  const low = new Map()
  const stack = []
  const onStack = new Set()
  const found = []
  let next = 0
  const visit = (node) => {
    index.set(node, next)
    low.set(node, next++)
    stack.push(node)
    onStack.add(node)
    for (const to of graph.get(node)?.keys() ?? []) {
      if (!index.has(to)) {
        visit(to)
        low.set(node, Math.min(low.get(node), low.get(to)))
      } else if (onStack.has(to)) low.set(node, Math.min(low.get(node), index.get(to)))
    }
    if (low.get(node) !== index.get(node)) return
    const component = []
    let member
    do {
      member = stack.pop()
      onStack.delete(member)
      component.push(member)
    } while (member !== node)
    if (component.length > 1) found.push(component.sort())
  }
  for (const node of graph.keys()) if (!index.has(node)) visit(node)
  return found
}

// folder -> folder -> the file arrows that make that tie
const graph = new Map()
for (const file of roots.flatMap((root) => sourceFiles(join(webRoot, root)))) {
  const from = folderOf(file)
  if (!graph.has(from)) graph.set(from, new Map())
  for (const target of importedFiles(file)) {
    const to = folderOf(target)
    if (to === null || to === from) continue
    const ties = graph.get(from)
    if (!ties.has(to)) ties.set(to, [])
    ties.get(to).push(`${relative(webRoot, file)} -> ${relative(webRoot, target)}`)
  }
}

// A screen module is a composer's: anywhere else it would let a domain
// build screens again.
const faults = []
for (const file of sourceFiles(join(webRoot, 'app'))) {
  const path = relative(webRoot, file)
  if (/Screen\.ts$/.test(path) && !path.startsWith(`app${sep}composers${sep}`))
    faults.push(`${path} is a screen module outside app/composers/`)
}

// web/README.md draws the floors of web/app, top down, one line each:
// "17  wiring/  what lives there". A folder imports only folders below it.
function drawnFloors() {
  const plan = readFileSync(join(webRoot, 'README.md'), 'utf8')
  const block = plan.match(/<!-- floors -->\s*```\n([\s\S]*?)```/)
  if (!block) return null
  const floor = new Map()
  for (const line of block[1].split('\n')) {
    const row = line.match(/^\s*(\d+)\s+(.+?)\s{2,}\S/)
    if (!row) continue
    for (const name of row[2].split(',')) floor.set(`app/${name.trim().replace(/\/$/, '')}`, Number(row[1]))
  }
  return floor
}

// The lowest floor each app folder can stand on: one above the highest it
// imports (a folder in a loop is taken as it stands when first reached).
function lowestFloors() {
  const floor = new Map()
  const place = (node) => {
    if (!floor.has(node)) {
      floor.set(node, 1)
      const below = [...(graph.get(node)?.keys() ?? [])].filter((to) => to.startsWith('app/') && to !== node)
      floor.set(node, 1 + Math.max(0, ...below.map(place)))
    }
    return floor.get(node)
  }
  for (const node of graph.keys()) if (node.startsWith('app/')) place(node)
  return floor
}

// Each import that breaks a floor is named by its file, one line a tie: a
// domain reaching a screen module says so in the line, not in a circle.
const drawn = drawnFloors()
let unplaced = false
if (!drawn) faults.push('README.md draws no floors (a ```-block after "<!-- floors -->")')
else {
  for (const node of graph.keys()) {
    if (!node.startsWith('app/')) continue
    if (!drawn.has(node)) {
      faults.push(`${node} stands on no floor of README.md`)
      unplaced = true
    }
    for (const [to, arrows] of graph.get(node)) {
      if (to.startsWith('app/') && drawn.get(to) >= drawn.get(node))
        faults.push(`${arrows[0]}: ${node} (floor ${drawn.get(node)}) imports ${to} (floor ${drawn.get(to)})`)
    }
  }
  for (const node of drawn.keys())
    if (!graph.has(node)) faults.push(`README.md draws ${node}, which is not there`)
}

// Floors rule out a loop inside app/; the screen areas of views/ may still close one.
if (faults.length === 0) {
  for (const component of circles(graph)) {
    const arrows = component.flatMap((from) =>
      [...graph.get(from)].filter(([to]) => component.includes(to)).map(([, ties]) => ties[0]),
    )
    faults.push(`${arrows[0]}: closes a loop of ${component.join(', ')} (${arrows.slice(1).join('; ')})`)
  }
}

if (faults.length > 0) {
  for (const fault of faults) console.error(`web: ${fault}`)
  if (unplaced) {
    const lowest = [...lowestFloors()].sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0]))
    console.error('the lowest floor each folder can stand on:')
    for (const [node, floor] of lowest) console.error(`  ${floor}  ${node}`)
  }
  process.exit(1)
}
