// @vitest-environment happy-dom
// The report screens' state against the stand-in service over a real
// connection: figures from completions, paging, overtaken loads, export
// addresses, shift corrections and report links.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { completeDocument } from '../../documents/completeDocument'
import { connectTo, standInForFile } from '../../../test-support/standIn'
import { usePeriodChoice } from '../../reports/periodChoice'
import { createReportLink, fetchReportLinks, revokeReportLink } from '../../reports/reportLinks'
import { BREAKS_READ } from '../../reports/timesheet'
import { TEXT_LIMITS, type TextKind } from '../../wire/textBounds'
import { useTimesheetScreen } from './timesheetScreen'
import { useWorkLogScreen } from './workLogScreen'

const service = await standInForFile()
beforeEach(async () => {
  await connectTo(service)
  service.desk({ worker: { admin: true } })
})
afterEach(() => {
  vi.restoreAllMocks()
})

async function completeAs(id: string, name: string, documentId: string, quantities: number[]) {
  service.desk({ worker: { id, name } })
  await completeDocument({
    documentId,
    type: 'order',
    items: quantities.map((quantity, i) => ({ positionId: `p${i}`, quantity, marks: [] })),
    timeline: { openedAt: Date.now() - 120_000, scans: 6 },
  })
}

function workLogScreen() {
  const choice = usePeriodChoice()
  return { choice, screen: useWorkLogScreen(choice) }
}

describe('the work-output screen', () => {
  it('shows what each employee completed, and pages the documents', async () => {
    service.setFixtures({
      documentLists: { order: [{ id: 'd1', type: 'order', number: '00001' }] },
      documents: {
        d1: [
          { id: 'p0', quantity: 2 },
          { id: 'p1', quantity: 1 },
        ],
      },
    })
    service.reports({ pageSize: 1 })
    await completeAs('w1', 'Иван Петров', 'd1', [1, 1])
    await completeAs('w2', 'Ольга Смирнова', 'd2', [3])
    const { screen } = workLogScreen()
    await screen.load()
    expect(screen.list.error).toBe('')
    expect(screen.rows.map((r) => [r.employeeName, r.documents, r.positions, r.units, r.shortfalls])).toEqual(
      [
        ['Иван Петров', 1, 2, 2, 1],
        ['Ольга Смирнова', 1, 1, 3, 0],
      ],
    )
    expect(screen.rows[0]!.avgDocSeconds).toBeGreaterThanOrEqual(120)
    expect(screen.documents.map((d) => [d.key, d.name, d.collector])).toEqual([
      ['order:d1', '00001', 'Иван Петров'],
    ])
    expect(screen.total).toBe(2)
    await screen.loadMore()
    expect(screen.documents.map((d) => d.key)).toEqual(['order:d1', 'order:d2'])
    await screen.loadMore()
    expect(service.received().filter((m) => m.c === 'workLogDocuments')).toHaveLength(2)
  })

  it('shows only the answer of the last chosen period', async () => {
    service.script('workLogReport', [
      { payload: { rows: [{ employeeId: 'old', employeeName: 'Старый ответ' }] }, delayMs: 300 },
    ])
    await completeAs('w1', 'Иван Петров', 'd1', [1])
    const { choice, screen } = workLogScreen()
    const first = screen.load()
    choice.choose('today')
    await screen.load()
    await first
    expect(screen.rows.map((r) => r.employeeName)).toEqual(['Иван Петров'])
    expect(screen.list.busy).toBe(false)
  })

  it('tells a worker who is not an administrator, and loads nothing for an invalid period', async () => {
    service.desk({ worker: { admin: false } })
    const { choice, screen } = workLogScreen()
    await screen.load()
    expect(screen.list.error).toBe('Отчеты доступны только администратору.')
    choice.choose('custom')
    choice.setCustom('from', '2025-02-30')
    const sent = service.received().length
    await screen.load()
    expect(screen.list.error).toBe('')
    expect(service.received()).toHaveLength(sent)
  })

  it('shares its lines between the load and the export: either starting takes back what the other told', async () => {
    vi.spyOn(globalThis, 'open').mockReturnValue(null)
    service.desk({ worker: { admin: false } })
    const { screen } = workLogScreen()
    await screen.load()
    service.desk({ worker: { admin: true } })
    await screen.exportShown()
    expect([screen.list.error, screen.exporter.error, screen.exporter.done]).toEqual([
      '',
      '',
      'Файл открывается в браузере. Если он не скачался — нажмите «Выгрузить» еще раз.',
    ])
    await screen.load()
    expect([screen.list.error, screen.exporter.done]).toEqual(['', ''])
  })

  it.each([
    ['an https address is opened', null, ''],
    [
      'an http address is refused',
      { url: 'http://files.example/r.xlsx' },
      'Сервер прислал адрес файла без защищенного соединения (не https). Открывать его не стали: отчет ушел бы по сети открытым. Сообщите в поддержку.',
    ],
    [
      'an address with a user part is refused',
      { url: 'https://app.example@evil.example/r.xlsx' },
      'Сервер прислал адрес файла с именем пользователя перед доменом. Открывать его не стали: такой адрес ведет не туда, куда кажется. Сообщите в поддержку.',
    ],
    [
      'an answer without an address reads as no answer',
      { fileName: 'r.xlsx' },
      'Нет ответа. Проверьте связь. Если она есть — сервер еще не обновлен, и отчет появится после его обновления.',
    ],
  ])('export: %s', async (_, scripted, error) => {
    if (scripted) service.script('reportExport', [{ payload: scripted }])
    const open = vi.spyOn(globalThis, 'open').mockReturnValue(null)
    const { screen } = workLogScreen()
    screen.tab = 'documents'
    await screen.exportShown()
    expect(screen.exporter.error).toBe(error)
    if (error) {
      expect(open).not.toHaveBeenCalled()
      expect(screen.exporter.done).toBe('')
      return
    }
    expect(service.reportsState().exports.map((e) => e.report)).toEqual(['workLogDocuments'])
    expect(open).toHaveBeenCalledWith(service.reportsState().exports[0]!.url, '_blank', 'noopener')
    expect(screen.exporter.done).toBe(
      'Файл открывается в браузере. Если он не скачался — нажмите «Выгрузить» еще раз.',
    )
  })
})

describe('the timesheet screen', () => {
  it('corrects a shift and shows it corrected after the reload', async () => {
    await completeAs('w1', 'Иван Петров', 'd1', [1])
    const screen = useTimesheetScreen(usePeriodChoice())
    await screen.load()
    expect(screen.rows).toHaveLength(1)
    screen.openEdit(screen.rows[0]!)
    Object.assign(screen.dialog!.form, { start: '9:05', end: '18:00', note: ' опоздал ' })
    await screen.saveEdit()
    expect(screen.dialog).toBeNull()
    expect(screen.rows[0]).toMatchObject({
      start: '09:05',
      end: '18:00',
      corrected: true,
      note: 'опоздал',
    })
    expect(screen.rows[0]!.hours).toBeCloseTo(8 + 55 / 60)
  })

  // A mebibyte of right-to-left letters, each with a combining mark.
  const long = 'ק\u0591'.repeat(1 << 19)
  const cut = (kind: TextKind) => `${long.slice(0, TEXT_LIMITS[kind] - 1)}…`
  const lunch = { from: '13:00', to: '13:30' }
  const usual = {
    employeeId: 'w1',
    employeeName: 'Иван Петров',
    date: '2026-01-12',
    start: '09:00',
    end: '18:00',
    hours: 8.5,
    breaks: [lunch],
    corrected: true,
    note: 'опоздал',
  }
  it.each([
    { what: 'a usual shift whole', row: usual, shown: { ...usual, key: 'w1|2026-01-12' } },
    {
      what: 'an over-long shift cut to its fields, its breaks bounded',
      row: {
        ...usual,
        employeeId: long,
        employeeName: long,
        date: long,
        start: long,
        breaks: Array.from({ length: 500 }, () => lunch),
        note: long,
      },
      shown: {
        ...usual,
        key: `${cut('short')}|${cut('short')}`,
        employeeId: cut('short'),
        employeeName: cut('name'),
        date: cut('short'),
        start: cut('short'),
        breaks: Array.from({ length: BREAKS_READ }, () => lunch),
        note: cut('message'),
      },
    },
  ])('keeps $what', async ({ row, shown }) => {
    service.script('timesheetReport', [{ payload: { rows: [row] } }])
    const screen = useTimesheetScreen(usePeriodChoice())
    await screen.load()
    expect(screen.rows).toEqual([shown])
  })

  it('keeps the dialog open with the messages of a wrong form, sending nothing', async () => {
    await completeAs('w1', 'Иван Петров', 'd1', [1])
    const screen = useTimesheetScreen(usePeriodChoice())
    await screen.load()
    screen.openEdit(screen.rows[0]!)
    Object.assign(screen.dialog!.form, { start: '18:00', end: '09:00' })
    await screen.saveEdit()
    expect(screen.dialog!.messages).toEqual(['Конец смены должен быть позже начала в пределах одного дня.'])
    expect(service.received().some((m) => m.c === 'timesheetEdit')).toBe(false)
  })

  it('keeps the dialog open with the refusal on its line, ready to save again', async () => {
    await completeAs('w1', 'Иван Петров', 'd1', [1])
    const screen = useTimesheetScreen(usePeriodChoice())
    await screen.load()
    screen.openEdit(screen.rows[0]!)
    service.script('timesheetEdit', [{ payload: { errorCode: 'forbidden' } }])
    const saving = screen.saveEdit()
    expect(screen.dialog!.save.busy).toBe(true)
    await saving
    expect([screen.dialog!.save.error, screen.dialog!.save.busy]).toEqual([
      'Отчеты доступны только администратору.',
      false,
    ])
  })
})

describe('report links', () => {
  it('serve the report until revoked, never listing the address, within the limit', async () => {
    service.reports({ linkLimit: 1 })
    await completeAs('w1', 'Иван Петров', 'd1', [1])
    const created = await createReportLink({ report: 'workLog', days: 7, format: 'csv', name: 'Премии' })
    expect(created.path).toMatch(/^\/report\/[0-9a-f]{64}$/)
    const file = await fetch(service.url + created.path)
    expect(await file.text()).toContain('"Иван Петров";"1"')
    const list = await fetchReportLinks()
    expect(list).toMatchObject({ limit: 1, links: [{ id: created.id, name: 'Премии', state: 'ok' }] })
    expect(JSON.stringify(list)).not.toContain(created.token)
    await expect(
      createReportLink({ report: 'timesheet', days: 7, format: 'xlsx', name: '' }),
    ).rejects.toMatchObject({
      info: { code: 'limit-exceeded' },
    })
    await revokeReportLink(created.id)
    expect((await fetch(service.url + created.path)).status).toBe(404)
    await expect(revokeReportLink(created.id)).rejects.toMatchObject({ info: { code: 'not-found' } })
  })
})
