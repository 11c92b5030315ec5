// What the workplace tells the worker for a while: the line under the
// scanner about the last scan, and the note about a marking code. Each
// clears itself; a new one replaces the old one and its clock.

export const FEEDBACK_MS = 2000
export const MARK_NOTE_MS = 4000

export interface Feedback {
  type: 'success' | 'warning' | 'error'
  message: string
}

export interface MarkNote {
  level: string
  text: string
}

export interface NoticeState {
  feedback: Feedback | null
  markNote: MarkNote | null
}

export class SessionNotices {
  private feedbackTimer: ReturnType<typeof setTimeout> | undefined
  private markNoteTimer: ReturnType<typeof setTimeout> | undefined

  constructor(
    private readonly state: NoticeState,
    /** Tells the scanner input and the camera how a scan ended. */
    private readonly reportResult: (ok: boolean, text: string) => void,
  ) {}

  /** How a scan ended: shown and told to the inputs that made it. */
  scanEnded(feedback: Feedback): void {
    this.show(feedback)
    this.reportResult(feedback.type === 'success', feedback.message)
  }

  /** Feedback that does not end a scan, e.g. a late answer about a scanned code. */
  warning(message: string): void {
    this.show({ type: 'warning', message })
  }

  markNote(note: MarkNote): void {
    clearTimeout(this.markNoteTimer)
    this.state.markNote = note
    this.markNoteTimer = setTimeout(() => (this.state.markNote = null), MARK_NOTE_MS)
  }

  clearMarkNote(): void {
    clearTimeout(this.markNoteTimer)
    this.state.markNote = null
  }

  close(): void {
    clearTimeout(this.feedbackTimer)
    this.clearMarkNote()
  }

  private show(feedback: Feedback): void {
    clearTimeout(this.feedbackTimer)
    this.state.feedback = feedback
    this.feedbackTimer = setTimeout(() => (this.state.feedback = null), FEEDBACK_MS)
  }
}
