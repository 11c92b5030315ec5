// A demo lives in the page's memory. When the window's page dies or is ended
// and the shell loads it again, the demo comes back with its work: a copy of
// all the demo holds is kept where the page that died does not take it along
// (the engine keeps localStorage in its network process), written again
// after every change. It belongs to the run of the program that played it: a
// later start forgets it, even one whose page dies before it could, and so
// does the end of the demo.
import { useRolesStore } from '../documents/rolesStore'
import { programRun, recoveredByShell } from '../shell/restarted'
import { memoryWork, type MemoryWork } from '../storage/workStorage'
import { demoSettingsCopy, type DemoSettings } from './answers/scenarioAnswers'
import { useDemoStore } from './demoStore'

const PLAYING_KEY = 'vn_demo_playing'
const WORK_KEY = 'vn_demo_work'

/** All a demo holds: its memory work, its sample data as changed, its answers' settings and the roles. */
export interface DemoWork {
  work: MemoryWork
  demo: Record<string, unknown>
  settings: DemoSettings
  roles: Record<string, unknown>
}

// Maps and Sets of the sample data, which JSON would turn into empty objects.
const MAP = 'vn:map'
const SET = 'vn:set'

function encode(_key: string, value: unknown): unknown {
  if (value instanceof Map) return { [MAP]: [...value] }
  if (value instanceof Set) return { [SET]: [...value] }
  return value
}

function decode(_key: string, value: unknown): unknown {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return value
  const tagged = value as Record<string, unknown>
  if (Array.isArray(tagged[MAP])) return new Map(tagged[MAP] as [unknown, unknown][])
  if (Array.isArray(tagged[SET])) return new Set(tagged[SET] as unknown[])
  return value
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value)

const isPairs = (value: unknown): value is [string, unknown][] =>
  Array.isArray(value) &&
  value.every((pair) => Array.isArray(pair) && pair.length === 2 && typeof pair[0] === 'string')

function isDemoWork(value: unknown): value is DemoWork {
  if (!isRecord(value) || !isRecord(value.work)) return false
  const { local, durable } = value.work
  return (
    isPairs(local) &&
    local.every(([, text]) => typeof text === 'string') &&
    isPairs(durable) &&
    isRecord(value.demo) &&
    isRecord(value.settings) &&
    value.settings.runs instanceof Map &&
    isRecord(value.roles)
  )
}

let writing: ReturnType<typeof setTimeout> | null = null

function write(): void {
  writing = null
  const work = memoryWork()
  if (!work) return
  const roles = useRolesStore()
  const copy: DemoWork = {
    work,
    demo: { ...useDemoStore().$state },
    settings: demoSettingsCopy(),
    roles: { state: roles.state, settings: roles.settings },
  }
  try {
    localStorage.setItem(WORK_KEY, JSON.stringify(copy, encode))
  } catch (e) {
    // Without its copy the demo cannot come back, and the worker is told so then.
    localStorage.removeItem(WORK_KEY)
    console.warn('[демо] работа демо не сохранена:', e)
  }
}

/**
 * The demo changed: its copy is written once the change's own work is done,
 * so that a page that dies now and then loses at most the last moment.
 */
export function noteDemoChanged(): void {
  writing ??= setTimeout(write, 0)
}

/** A demo began or came back: it is kept from now on, for this run of the program. */
export function keepDemo(): void {
  try {
    localStorage.setItem(PLAYING_KEY, programRun())
  } catch (e) {
    console.warn('[демо] не удалось отметить демо-режим:', e)
  }
  noteDemoChanged()
}

export function forgetDemo(): void {
  if (writing !== null) clearTimeout(writing)
  writing = null
  localStorage.removeItem(PLAYING_KEY)
  localStorage.removeItem(WORK_KEY)
}

type AfterRecovery = { kind: 'none' } | { kind: 'back'; work: DemoWork } | { kind: 'ended' }

let found: AfterRecovery | null = null

function readWork(): DemoWork | null {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(WORK_KEY) ?? 'null', decode)
    return isDemoWork(value) ? value : null
  } catch {
    return null
  }
}

// Read once per page: a plain start, or a recovery with no demo of this run
// playing, forgets it.
function afterRecovery(): AfterRecovery {
  if (found === null) {
    const playing = recoveredByShell() && localStorage.getItem(PLAYING_KEY) === programRun()
    const work = playing ? readWork() : null
    found = work ? { kind: 'back', work } : playing ? { kind: 'ended' } : { kind: 'none' }
    if (!work) forgetDemo()
  }
  return found
}

/** The demo's work to play on with, when this page was loaded again after trouble in a demo. */
export function demoToResume(): DemoWork | null {
  const after = afterRecovery()
  return after.kind === 'back' ? after.work : null
}

/** Whether this page was loaded again after trouble that ended a demo it could not bring back. */
export function demoEndedByRecovery(): boolean {
  return afterRecovery().kind === 'ended'
}
