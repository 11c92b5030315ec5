// Watching a scenario run until it ends: the service's pushes, and a status
// request a few seconds after each previous one, for at most a minute.
import { command, onPush, type Reply } from '../realtime'
import { normaliseRun, runView, type ScenarioRun, type ScenarioRunView } from './runs'

export const POLL_MS = 5000
export const WATCH_LIMIT_MS = 60000
export const STILL_RUNNING: ScenarioRunView = {
  tone: 'wait',
  text: 'Сценарий еще выполняется. Итог придет позже — проверьте документ в МоемСкладе.',
}

export interface WatchDeps {
  onRunPush(callback: (payload: Reply) => void): () => void
  runStatus(documentId: string): Promise<Reply>
}

const serviceDeps: WatchDeps = {
  onRunPush: (callback) => onPush('scenarioRun.push', callback),
  runStatus: (documentId) => command('scenarioRunStatus', { documentId }),
}

/** Calls the observer with each view until the run ends; the result stops the watch. */
export function watchScenarioRun(
  documentId: string,
  runId: string | null,
  observer: (view: ScenarioRunView) => void,
  deps: WatchDeps = serviceDeps,
): () => void {
  let stopped = false
  let pollTimer: ReturnType<typeof setTimeout> | undefined

  const removePush = deps.onRunPush((payload) => {
    if (stopped || payload.runId !== runId) return
    const run = normaliseRun(payload, documentId)
    if (run) show(run)
  })
  const limitTimer = setTimeout(() => {
    if (stopped) return
    stop()
    observer(STILL_RUNNING)
  }, WATCH_LIMIT_MS)

  function stop(): void {
    stopped = true
    removePush()
    clearTimeout(pollTimer)
    clearTimeout(limitTimer)
  }

  function show(run: ScenarioRun): void {
    observer(runView(run))
    if (run.status === 'done' || run.status === 'error') stop()
  }

  async function poll(): Promise<void> {
    try {
      const answer = await deps.runStatus(documentId)
      if (stopped) return
      const runs = (Array.isArray(answer.runs) ? answer.runs : [])
        .map((r) => normaliseRun(r, documentId))
        .filter((r) => r !== null)
      const run = runId === null ? runs[0] : runs.find((r) => r.runId === runId)
      if (run) show(run)
    } catch (e) {
      if (!stopped) console.warn('[сценарий] статус запуска не получен:', e)
    }
    if (!stopped) pollTimer = setTimeout(() => void poll(), POLL_MS)
  }

  pollTimer = setTimeout(() => void poll(), POLL_MS)
  return stop
}
