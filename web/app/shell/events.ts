// Events from the shell. On the desktop the shell emits none of the events
// the page listens to, so a handler is registered and never called; the
// answer is the function that stops listening.
import { insideShell, invoke } from './invoke'

export async function listen<T>(event: string, _handler: (payload: T) => void): Promise<() => void> {
  if (!insideShell()) return () => {}
  const eventId = await invoke<number>('plugin:event|listen', { event })
  return () => void invoke('plugin:event|unlisten', { event, eventId }).catch(() => {})
}
