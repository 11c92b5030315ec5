// Vibration feedback. Asked of the shell only inside it; the desktop's
// permission lists refuse it, and that refusal is swallowed here.
import { insideShell, invoke } from './invoke'

export type ImpactStyle = 'light' | 'medium' | 'heavy' | 'soft' | 'rigid'
export type NotificationKind = 'success' | 'warning' | 'error'

async function ask(operation: string, args: Record<string, unknown>): Promise<void> {
  if (!insideShell()) return
  try {
    await invoke(`plugin:haptics|${operation}`, args)
  } catch {
    // Computers do not vibrate.
  }
}

export function impactFeedback(style: ImpactStyle): Promise<void> {
  return ask('impact_feedback', { style })
}

export function notificationFeedback(kind: NotificationKind): Promise<void> {
  return ask('notification_feedback', { type: kind })
}
