#!/usr/bin/env node
// Fails when the web app's domain folders import each other in a loop: two
// folders tied both ways, or a longer circle, through .vue files too (lint's
// parser reads them, but no lint rule sees a loop that spans folders). Files
// standing straight in web/app count as folders of their own. Tests and the
// web/views screens are left out: screens sit above every domain folder.
//
//   node scripts/folder-ties.mjs
import { readdirSync, readFileSync, existsSync, statSync } from 'node:fs'
import { dirname, join, relative, resolve, sep } from 'node:path'

const appRoot = resolve(dirname(new URL(import.meta.url).pathname), '../web/app')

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

// `accounts` for web/app/accounts/x.ts, `App.vue` for web/app/App.vue.
function folderOf(path) {
  const inside = relative(appRoot, path)
  return inside.startsWith('..') ? null : inside.split(sep)[0]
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
for (const file of sourceFiles(appRoot)) {
  const from = folderOf(file)
  if (!graph.has(from)) graph.set(from, new Map())
  for (const target of importedFiles(file)) {
    const to = folderOf(target)
    if (to === null || to === from) continue
    const ties = graph.get(from)
    if (!ties.has(to)) ties.set(to, [])
    ties.get(to).push(`${relative(appRoot, file)} -> ${relative(appRoot, target)}`)
  }
}

const found = circles(graph)
for (const component of found) {
  const kind = component.length === 2 ? 'two-way tie' : `circle of ${component.length} folders`
  console.error(`web/app: ${kind}: ${component.join(', ')}`)
  for (const from of component) {
    for (const [to, arrows] of graph.get(from)) {
      if (component.includes(to)) for (const arrow of arrows) console.error(`  ${arrow}`)
    }
  }
}
process.exit(found.length === 0 ? 0 : 1)
