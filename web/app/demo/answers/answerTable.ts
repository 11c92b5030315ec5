// One demo answer: the reply pages a request gets, as the service would send them.
import type { MessageName } from '../../catalogue/catalogue'

export type Reply = Record<string, unknown>
export type DemoAnswer = (payload: Reply) => Reply | Reply[] | Promise<Reply | Reply[]>
export type AnswerTable = Partial<Record<MessageName, DemoAnswer>>

export function text(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

export function pause(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms))
}

/**
 * A copy as the service's answer would arrive: through JSON. The demo's data
 * sits in a reactive store, whose proxies structuredClone refuses.
 */
export function wireCopy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T
}
