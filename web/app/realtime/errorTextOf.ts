// What the worker is told about a failed request: a domain gives its own
// texts per refusal code and its words for no answer at all; a refusal it
// has no row for gets its own handling, else the general refusal text.
import { messageOf } from '../words/messageOf'
import { RefusalError, isTimeout, type RefusalInfo } from './errors'
import { refusalText } from './refusalText'

export interface ErrorTexts {
  /** Said when no refusal came: the request went unanswered or failed on the way. */
  unanswered: string
  /** The domain's texts by refusal code. */
  refusals?: Readonly<Record<string, string>>
  /** A refusal without a row of its own, with the reply it came in; the general refusal text when not given. */
  otherwise?(info: RefusalInfo, reply: Readonly<Record<string, unknown>>): string
  /** A failure other than a refusal or no answer, by its text; the unanswered text when not given. */
  failed?(message: string): string
}

export function errorTextOf(e: unknown, texts: ErrorTexts): string {
  if (!(e instanceof RefusalError)) {
    return texts.failed && !isTimeout(e) ? texts.failed(messageOf(e)) : texts.unanswered
  }
  const { refusals = {}, otherwise = refusalText } = texts
  return Object.hasOwn(refusals, e.info.code) ? refusals[e.info.code]! : otherwise(e.info, e.reply)
}
