// Sending a finished document: its items in pages of 50, one page at a time.
import { boundedText } from '../wire/textBounds'
import { command, DOCUMENT_REFUSAL_CODES, RefusalError, ServerRejectedError, type Reply } from '../realtime'

export const COMPLETION_PAGE_SIZE = 50

export interface CompletionRequest {
  documentId: string
  type: string
  items: unknown[]
  timeline: unknown
  withdraw?: unknown
  role?: string
  boxes?: number
  answers?: unknown
}

export interface CompletionAnswer {
  withdrawQueued?: unknown
  withdrawNote?: string
  stage?: string
  runId?: unknown
  scenario?: unknown
}

const STAGES = new Set(['new', 'collecting', 'collected', 'checked'])

function pageValues(request: CompletionRequest, page: number, pages: number): Record<string, unknown> {
  const last = page === pages
  const start = (page - 1) * COMPLETION_PAGE_SIZE
  return {
    documentId: request.documentId,
    type: request.type,
    page,
    final: last,
    timeline: last ? request.timeline : undefined,
    withdraw: request.withdraw,
    role: request.role,
    boxes: last && request.role === 'checker' ? request.boxes : undefined,
    answers: last ? request.answers : undefined,
    items: request.items.slice(start, start + COMPLETION_PAGE_SIZE),
  }
}

export async function completeDocument(request: CompletionRequest): Promise<CompletionAnswer> {
  const pages = Math.max(1, Math.ceil(request.items.length / COMPLETION_PAGE_SIZE))
  const answer: CompletionAnswer = {}
  for (let page = 1; page <= pages; page++) {
    let reply: Reply
    try {
      reply = await command('completeDocument', pageValues(request, page, pages))
    } catch (e) {
      // A refusal of the document's rules stands; any other is the page turned down, to be sent again.
      if (e instanceof RefusalError && !DOCUMENT_REFUSAL_CODES.has(e.info.code)) {
        throw new ServerRejectedError(e.message)
      }
      throw e
    }
    if (reply.accepted !== true) throw new ServerRejectedError('Страница не принята сервером')
    const note = typeof reply.withdrawNote === 'string' ? boundedText(reply.withdrawNote, 'message') : ''
    if (reply.withdrawQueued !== undefined || note !== '') {
      answer.withdrawQueued = reply.withdrawQueued
      answer.withdrawNote = note
    }
    if (typeof reply.stage === 'string' && STAGES.has(reply.stage)) answer.stage = reply.stage
    if (reply.runId !== undefined) answer.runId = reply.runId
    if (reply.scenario !== undefined) answer.scenario = reply.scenario
  }
  return answer
}
