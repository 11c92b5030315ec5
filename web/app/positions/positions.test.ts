// @vitest-environment happy-dom
// Position edits: the rules by table, and edits against the stand-in service
// over a real connection with the workplace's counts and marks after them.
import 'fake-indexeddb/auto'
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { useDocumentStore } from '../documents/documentStore'
import { installDocuments } from '../wiring/documents'
import { toListDocument } from '../documents/records'
import { RefusalError } from '../realtime'
import { connectTo, standInForFile } from '../../test-support/standIn'
import { GS } from '../scanning/markCode'
import { scanStatesSettled } from '../workplace/scanState'
import { WorkSession } from '../workplace/workSession'
import { OFFLINE_HINT, isOzonPosting, positionEditAccess } from './access'
import { afterDelete, afterQuantityChange } from './afterEdit'
import { applyQuantityResult, formatQuantity, parseQuantityInput, positionEditRefusalText } from './quantity'
import {
  deletePosition,
  loadEditQuantitySettings,
  saveEditQuantitySettings,
  setPositionQuantity,
} from './requests'

describe('a typed quantity', () => {
  it.each<[string, number | string]>([
    ['5', 5],
    ['2,5', 2.5],
    [' 1 000 ', 1000],
    ['1.125', 1.125],
    ['1000000', 1e6],
    ['', 'Введите количество'],
    ['   ', 'Введите количество'],
    ['0', 'Количество должно быть больше нуля. Чтобы убрать товар, удалите позицию'],
    ['0,000', 'Количество должно быть больше нуля. Чтобы убрать товар, удалите позицию'],
    ['-1', 'Количество — число, например 5 или 2,5'],
    ['1e6', 'Количество — число, например 5 или 2,5'],
    ['2,5,5', 'Количество — число, например 5 или 2,5'],
    ['1,5555', 'Не больше 3 знаков после запятой'],
    ['1.2345', 'Не больше 3 знаков после запятой'],
    ['1000001', 'Слишком большое количество'],
  ])('%j', (input, expected) => {
    const parsed = parseQuantityInput(input)
    expect(parsed).toEqual(
      typeof expected === 'number' ? { ok: true, value: expected } : { ok: false, error: expected },
    )
  })

  it.each([
    [2.5, '2,5'],
    [3, '3'],
    [1.23456, '1,235'],
  ])('%d reads %s', (n, text) => {
    expect(formatQuantity(n)).toBe(text)
  })
})

describe('a new quantity applied to a position', () => {
  it.each([
    [
      'lowered below the scanned count',
      { required: 5, checked: 5 },
      3,
      { required: 3, checked: 3, trimmed: true },
    ],
    ['raised', { required: 5, checked: 2 }, 8, { required: 8, checked: 2, trimmed: false }],
    [
      "a checker's position raised above the collected quantity",
      { required: 4, checked: 4, orderedQuantity: 6 },
      9,
      { required: 4, checked: 4, orderedQuantity: 9, trimmed: false },
    ],
    [
      "a checker's position lowered",
      { required: 4, checked: 4, orderedQuantity: 6 },
      2,
      { required: 2, checked: 2, orderedQuantity: 2, trimmed: true },
    ],
  ])('%s', (_name, position, q, result) => {
    expect(applyQuantityResult(position, q)).toEqual(result)
  })
})

describe('who may edit', () => {
  it.each([
    ['without the permission', ['collect'], false, false, { visible: false, enabled: false, hint: '' }],
    ['an Ozon posting', ['editQuantity'], true, false, { visible: false, enabled: false, hint: '' }],
    ['offline', ['editQuantity'], false, true, { visible: true, enabled: false, hint: OFFLINE_HINT }],
    ['online', ['collect', 'editQuantity'], false, false, { visible: true, enabled: true, hint: '' }],
  ])('%s', (_name, permissions, ozon, offline, access) => {
    expect(positionEditAccess({ permissions, ozon, offline })).toEqual(access)
  })

  it.each([
    [{ number: '00012' }, false, false],
    [{ number: '00012', source: 'ozon' }, false, true],
    [{ number: '00012' }, true, true],
    [{ number: 'Заказ 12345678-0001-1' }, false, true],
    [{ number: '12345678901234-0001-12' }, false, true],
    [{ number: '12345-0001-1' }, false, false],
    [{ number: '123456789012345-0001-1' }, false, false],
    [{ number: '12345678-0001-123' }, false, false],
  ])('%j held by the Ozon store: %s', (document, held, ozon) => {
    expect(isOzonPosting(document, held)).toBe(ozon)
  })

  it.each([
    [new Error('timeout'), 'Нет ответа. Проверьте связь и повторите.'],
    [
      { code: 'forbidden', message: '' },
      'Вашей роли нельзя править состав документа. Обратитесь к администратору.',
    ],
    [{ code: 'ms-error', message: 'нет склада' }, 'МойСклад не принял правку: нет склада'],
    [{ code: 'ms-error', message: '' }, 'МойСклад не принял правку. Попробуйте еще раз.'],
    [{ code: 'invalid', message: '' }, 'Сервер не принял количество. Проверьте число.'],
    [{ code: 'invalid', message: 'больше 1000000' }, 'больше 1000000'],
    [{ code: 'confirm-required', message: '' }, 'Нужно подтвердить количество больше заказанного.'],
  ])('refused %j', (refusal, text) => {
    const error = refusal instanceof Error ? refusal : new RefusalError(refusal.message, refusal)
    expect(positionEditRefusalText(error)).toBe(text)
  })
})

const GTIN = '04601234567890'
const mark = (serial: string) => `01${GTIN}21${serial}${GS}93abcd`
const items = [
  { id: 'cup', name: 'Кружка', code: 'K-1', barcodes: ['4600000000011'], quantity: 2 },
  { id: 'tea', name: 'Чай', code: 'T-2', barcodes: [GTIN], quantity: 5, markable: true },
]

const opened: WorkSession[] = []

async function openSession(): Promise<WorkSession> {
  const store = useDocumentStore()
  store.replaceTypeDocuments('order', [
    toListDocument({ id: 'order-1', type: 'order', number: '1', status: 'pending' }),
  ])
  store.setCurrentDocument(store.documents[0]!)
  const session = new WorkSession(store.currentDocument!, {
    saveDraft: () => true,
    reportResult: () => {},
  })
  opened.push(session)
  await session.open()
  return session
}

const service = await standInForFile()
beforeAll(() => {
  installDocuments()
})
beforeEach(async () => {
  localStorage.clear()
  service.setFixtures({ pageSize: 50, documents: { 'order-1': structuredClone(items) } })
  service.desk({ permissions: ['collect', 'editQuantity'] })
  await connectTo(service)
})
afterEach(async () => {
  for (const session of opened.splice(0)) session.close({ keepPositions: true })
  await scanStatesSettled()
})

describe('edits at the service', () => {
  it('lowers a quantity below the scanned marks, dropping the last ones', async () => {
    const session = await openSession()
    for (const serial of ['A1', 'A2', 'A3', 'A4', 'A5']) session.handleScan(mark(serial))
    expect(session.position('tea')!.checked).toBe(5)
    const result = await setPositionQuantity('order-1', 'order', 'tea', 3, { reason: 'брак' })
    expect(result).toEqual({ required: 3, checked: 3, trimmed: true })
    expect(afterQuantityChange(session, 'tea', 'Чай', result)).toBe('Отсканированное по «Чай» уменьшено до 3')
    expect(session.register.marksOf('tea')).toEqual([mark('A1'), mark('A2'), mark('A3')])
    expect(session.position('tea')).toMatchObject({ required: 3, checked: 3, status: 'done' })
    // A dropped mark may be scanned again: its identity is free.
    session.handleScan(mark('A5'))
    expect(session.position('tea')!.checked).toBe(4)
    expect(service.positionEditsState().edits).toEqual([
      { documentId: 'order-1', positionId: 'tea', quantity: 3, reason: 'брак' },
    ])
  })

  it('asks to confirm a quantity above the ordered one and sends it again with the confirmation', async () => {
    const session = await openSession()
    const refused = await setPositionQuantity('order-1', 'order', 'cup', 4).catch((e: unknown) => e)
    expect(refused).toBeInstanceOf(RefusalError)
    expect((refused as RefusalError).info.code).toBe('confirm-required')
    expect(session.position('cup')!.required).toBe(2)

    const result = await setPositionQuantity('order-1', 'order', 'cup', 4, { confirmOver: true })
    expect(afterQuantityChange(session, 'cup', 'Кружка', result)).toBe('Количество по «Кружка» изменено')
    expect(session.position('cup')!.required).toBe(4)
    const sent = service
      .received()
      .filter((m) => m.c === 'documentPositionQuantity')
      .map((m) => m.p)
    expect(sent).toEqual([
      { documentId: 'order-1', type: 'order', positionId: 'cup', quantity: 4 },
      { documentId: 'order-1', type: 'order', positionId: 'cup', quantity: 4, confirmOver: true },
    ])
  })

  it('deletes a position with its marks, and refuses a worker without the permission', async () => {
    const session = await openSession()
    session.handleScan(mark('B1'))
    session.focusPosition('tea')
    await deletePosition('order-1', 'order', 'tea')
    expect(afterDelete(session, 'tea', 'Чай')).toBe('Позиция «Чай» удалена')
    expect(session.positions.map((p) => p.assortmentId)).toEqual(['cup'])
    expect(session.state.focused).toBeNull()
    expect(session.register.identities()).toEqual([])
    expect(session.document.totalPositions).toBe(1)

    service.desk({ permissions: ['collect'] })
    const refused = await deletePosition('order-1', 'order', 'cup').catch((e: unknown) => e)
    expect(positionEditRefusalText(refused)).toBe(
      'Вашей роли нельзя править состав документа. Обратитесь к администратору.',
    )
    expect(session.positions).toHaveLength(1)
  })

  it('reads and saves the roles allowed to edit', async () => {
    service.desk({ worker: { admin: true } })
    expect(await loadEditQuantitySettings()).toEqual({ roles: [], configured: false })
    expect(await saveEditQuantitySettings({ roles: ['checker'], configured: false })).toEqual({
      roles: ['checker'],
      configured: true,
    })
    expect(await loadEditQuantitySettings()).toEqual({ roles: ['checker'], configured: true })
  })
})
