// Events from the shell. The handler is kept in the registry the shell
// places in the page, under the id the shell gave, so that an event the
// shell emits reaches it; the answer is the function that stops listening.
// On the desktop the shell emits none of the events the page listens to.
import { insideShell, invoke } from './invoke'

type Registry = {
  add(event: string, id: number, handler: (payload: unknown) => void): void
  remove(id: number): void
}

function registry(): Registry | undefined {
  return (globalThis as { __VARNOKET_EVENTS__?: Registry }).__VARNOKET_EVENTS__
}

export async function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  if (!insideShell()) return () => {}
  const eventId = await invoke<number>('plugin:event|listen', { event })
  registry()?.add(event, eventId, handler as (payload: unknown) => void)
  return () => {
    registry()?.remove(eventId)
    void invoke('plugin:event|unlisten', { event, eventId }).catch(() => {})
  }
}
