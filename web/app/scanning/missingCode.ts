// A code of no position may still be a known good: the worker is told so,
// from the on-device copy of the assortment or else from the service. The
// service is asked sparingly, since each question costs it a call upstream.
import { boundedText } from '../wire/textBounds'
import { command, refusalReply, type Reply } from '../realtime'
import { parseMarkCode } from './markCode'

export interface LocalItem {
  name?: string
  article?: string
  code?: string
}

export interface MissingCodeDeps {
  findLocal(code: string): Promise<LocalItem | null>
  isConnected(): boolean
}

/** Distinct keys the service is asked about while the screen stays open. */
export const SERVICE_KEY_LIMIT = 30
const STOP_CODES = new Set(['assortment-off', 'ms-rate-limited'])
const IN_ASSORTMENT = 'Нет в документе, но в номенклатуре есть: '

function localText(item: LocalItem): string {
  const name = item.name || 'товар без названия'
  if (item.article) return `${IN_ASSORTMENT}${name} (${item.article})`
  if (item.code) return `${IN_ASSORTMENT}${name} (${item.code})`
  return `${IN_ASSORTMENT}${name}`
}

function answerText(answer: Reply): string {
  if (answer.error || answer.errorCode) return 'Код проверить не удалось — справочник не ответил'
  if (!answer.found) return 'В номенклатуре код не найден. Попробуйте найти на товаре другой код'
  // Drawn in the scan's feedback: cut to their fields' lengths.
  const name = typeof answer.name === 'string' ? boundedText(answer.name, 'name') : ''
  const article = boundedText(answer.article, 'short')
  return answer.article ? `${IN_ASSORTMENT}${name} (${article})` : `${IN_ASSORTMENT}${name}`
}

export function createMissingCodeLookup(deps: MissingCodeDeps) {
  const asked = new Set<string>()
  let stopped = false

  async function findLocal(code: string): Promise<LocalItem | null> {
    try {
      return await deps.findLocal(code)
    } catch (e) {
      console.warn('[номенклатура] локальный справочник не ответил:', e)
      return null
    }
  }

  async function askService(key: string): Promise<Reply | null> {
    if (asked.has(key) || stopped || asked.size >= SERVICE_KEY_LIMIT || !deps.isConnected()) return null
    asked.add(key)
    try {
      // A refusal is an answer too: a stop code, or a lookup the service could not make.
      return await command('barcodeCheck', { barcode: key }).catch(refusalReply)
    } catch (e) {
      console.warn('[номенклатура] код проверить не удалось:', e)
      return null
    }
  }

  return {
    /** When the screen opens a document; a stop asked by the service stays. */
    reset(): void {
      asked.clear()
    },

    /** Resolves to the feedback text to show (type error, no sound), or null to leave the not-found message; drops a late answer when currentSeq() !== seq. */
    async lookup(code: string, seq: number, currentSeq: () => number): Promise<string | null> {
      const trimmed = code.trim()
      if (!trimmed) return null
      const key = parseMarkCode(trimmed)?.gtin ?? trimmed

      const local = await findLocal(code)
      if (local) return currentSeq() === seq ? localText(local) : null

      const answer = await askService(key)
      if (!answer) return null
      if (typeof answer.errorCode === 'string' && STOP_CODES.has(answer.errorCode)) {
        stopped = true
        console.warn('[номенклатура] сервер попросил не спрашивать — до перезапуска молчим')
        return null
      }
      if (currentSeq() !== seq) return null
      return answerText(answer)
    },
  }
}
