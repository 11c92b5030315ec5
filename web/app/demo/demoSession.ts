// Starting and ending a demo: the page stops talking to the service and keeps
// the worker's work in memory, the sample data fills the stores; at the end
// all of it goes and the real data is where it was. A demo whose page was
// loaded again after trouble starts again from what it had.
import { useAuthStore } from '../auth/authStore'
import { useDocumentStore } from '../documents/documentStore'
import { useRolesStore } from '../documents/rolesStore'
import { answerLocally, startAnonymousSession, stopAnonRetry } from '../realtime'
import { keepWorkInMemory } from '../storage/workStorage'
import { demoAnswerer } from './demoAnswerer'
import { putBackDemoSettings, resetDemoSettings } from './answers/scenarioAnswers'
import { DEMO_WORKER_NAME } from './answers/documentAnswers'
import { demoToResume, forgetDemo, keepDemo, noteDemoChanged, type DemoWork } from './demoAfterRecovery'
import { useDemoStore } from './demoStore'

export const DEMO_TOKEN = 'demo'

export async function startDemo(from: DemoWork | null = null): Promise<void> {
  // Switched first: from here on nothing is sent and nothing real is written.
  answerLocally(demoAnswerer)
  // Without a service the page keeps asking for an anonymous token; a demo asks nothing.
  stopAnonRetry()
  keepWorkInMemory(true, from?.work, noteDemoChanged)
  const documents = useDocumentStore()
  documents.reset()
  const demo = useDemoStore()
  demo.enable()
  resetDemoSettings()
  if (from) putBack(from)
  keepDemo()
  const auth = useAuthStore()
  auth.setDeviceJwt(DEMO_TOKEN)
  auth.setWorkerSession({ workerId: DEMO_TOKEN, workerName: DEMO_WORKER_NAME, token: DEMO_TOKEN })
  for (const type of new Set(demo.demoDocuments.map((d) => d.type))) {
    documents.setDocuments(demo.demoDocuments.filter((d) => d.type === type))
  }
}

function putBack({ demo, settings, roles }: DemoWork): void {
  useDemoStore().$patch((state) => Object.assign(state, demo))
  putBackDemoSettings(settings)
  useRolesStore().$patch((state) => Object.assign(state, roles))
}

/** True when this page, loaded again after trouble, took up the demo it had been playing. */
export async function resumeDemo(): Promise<boolean> {
  const work = demoToResume()
  if (!work) return false
  await startDemo(work)
  return true
}

export function endDemo(): void {
  forgetDemo()
  useDemoStore().disable()
  useDocumentStore().reset()
  useAuthStore().reset()
  keepWorkInMemory(false)
  answerLocally(null)
  void startAnonymousSession().catch((e: unknown) => console.warn('[демо] связь не восстановлена:', e))
}
