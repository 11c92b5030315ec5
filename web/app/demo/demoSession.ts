// Starting and ending a demo: the page stops talking to the service and keeps
// the worker's work in memory, the sample data fills the stores; at the end
// all of it goes and the real data is where it was.
import { useAuthStore } from '../auth/authStore'
import { useDocumentStore } from '../documents/documentStore'
import { answerLocally, startAnonymousSession, stopAnonRetry } from '../realtime'
import { keepWorkInMemory } from '../storage/workStorage'
import { demoAnswerer } from './demoAnswerer'
import { resetDemoSettings } from './answers/scenarioAnswers'
import { DEMO_WORKER_NAME } from './answers/documentAnswers'
import { notePlaying } from './demoAfterRecovery'
import { useDemoStore } from './demoStore'

export const DEMO_TOKEN = 'demo'

export async function startDemo(): Promise<void> {
  // Switched first: from here on nothing is sent and nothing real is written.
  answerLocally(demoAnswerer)
  // Without a service the page keeps asking for an anonymous token; a demo asks nothing.
  stopAnonRetry()
  keepWorkInMemory(true)
  notePlaying(true)
  const documents = useDocumentStore()
  documents.reset()
  const demo = useDemoStore()
  demo.enable()
  resetDemoSettings()
  const auth = useAuthStore()
  auth.setDeviceJwt(DEMO_TOKEN)
  auth.setWorkerSession({ workerId: DEMO_TOKEN, workerName: DEMO_WORKER_NAME, token: DEMO_TOKEN })
  for (const type of new Set(demo.demoDocuments.map((d) => d.type))) {
    documents.setDocuments(demo.demoDocuments.filter((d) => d.type === type))
  }
}

export function endDemo(): void {
  notePlaying(false)
  useDemoStore().disable()
  useDocumentStore().reset()
  useAuthStore().reset()
  keepWorkInMemory(false)
  answerLocally(null)
  void startAnonymousSession().catch((e: unknown) => console.warn('[демо] связь не восстановлена:', e))
}
