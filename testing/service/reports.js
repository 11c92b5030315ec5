// The service's reports, computed from the work this stand-in saw in the same
// run: starts, releases, completions and position edits, each recorded with
// the worker and the moment. From them come the work output by employee and
// by document, the shifts of the timesheet (with the administrator's
// corrections), report files and the report links spreadsheets pull from.
import { randomBytes, randomUUID } from 'node:crypto'

const REPORTS = new Set(['workLog', 'workLogDocuments', 'timesheet'])
const FORMATS = new Set(['xlsx', 'csv'])
const DAY = /^(\d{4})-(\d{2})-(\d{2})$/
const CLOCK = /^(\d{2}):(\d{2})$/
const MAX_DAYS = 366
const NAME_MAX = 64
const NOTE_MAX = 200
// A pause this long between two pieces of work counts as a break.
const BREAK_MS = 30 * 60 * 1000
const LINK_PATH = '/report/'
const REQUESTS = new Set([
  'workLogReport',
  'workLogDocuments',
  'timesheetReport',
  'timesheetEdit',
  'reportExport',
  'reportLinkGet',
  'reportLinkCreate',
  'reportLinkRevoke',
])

function defaults() {
  return {
    pageSize: 50,
    linkLimit: 10,
    // {event: "start" | "release" | "complete" | "edit", documentId, type, employee: {id, name}, at, ...}
    work: [],
    // "employeeId|date" -> {employeeId, date, start, end, note}
    shiftEdits: {},
    // {id, token, name, report, days, format, createdAt, lastBuiltAt}
    links: [],
    // {report, from, to, url}
    exports: [],
  }
}

const pad = (n) => String(n).padStart(2, '0')
const dayOf = (ms) => {
  const d = new Date(ms)
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`
}

function parseDay(text) {
  const match = typeof text === 'string' ? DAY.exec(text) : null
  if (!match) return null
  const [y, m, d] = match.slice(1).map(Number)
  const date = new Date(y, m - 1, d)
  return date.getFullYear() === y && date.getMonth() === m - 1 && date.getDate() === d ? date : null
}

function minutesOf(text) {
  const match = typeof text === 'string' ? CLOCK.exec(text) : null
  if (!match) return null
  const [h, m] = [Number(match[1]), Number(match[2])]
  return h <= 23 && m <= 59 ? h * 60 + m : null
}

const refusal = (errorCode, message = '') => ({
  errorCode,
  error: errorCode,
  ...(message ? { message } : {}),
})
const invalid = (message) => refusal('invalid', message)
const refused = (answer) => Boolean(answer && (answer.errorCode || answer.error))

function periodRefusal(p) {
  const from = parseDay(p.from)
  const to = parseDay(p.to)
  if (!from || !to) return invalid('Даты периода не распознаны.')
  if (from > to) return invalid('Начало периода позже его конца.')
  if (Math.round((to - from) / 86_400_000) + 1 > MAX_DAYS) return invalid('Период длиннее года.')
  return null
}

const inPeriod = (p, ms) => {
  const day = dayOf(ms)
  return day >= p.from && day <= p.to
}

function csv(rows) {
  return (
    rows.map((r) => r.map((v) => `"${String(v ?? '').replaceAll('"', '""')}"`).join(';')).join('\r\n') +
    '\r\n'
  )
}

/**
 * worker(): the signed-in worker {id, name}; isAdmin(): whether it is an
 * administrator; fixtures(): the document fixtures (names, ordered
 * quantities); fileHost: the HTTPS label host that serves exported files, or null.
 */
export function createReports({ worker, isAdmin, fixtures, fileHost }) {
  let state = defaults()
  // Items of a completion sent in several pages, gathered until its final page.
  let gathering = new Map()

  const me = () => {
    const { id, name } = worker()
    return { id, name }
  }

  function ordered(documentId) {
    return fixtures().documents?.[documentId] ?? []
  }

  function documentName(type, documentId) {
    const row = (fixtures().documentLists?.[type] ?? []).find((r) => r.id === documentId)
    return row ? String(row.name ?? row.number ?? '') : ''
  }

  function record(c, p, pages) {
    const last = pages[pages.length - 1]
    if (!last || refused(last)) return
    const base = { documentId: p.documentId, type: p.type, employee: me(), at: Date.now() }
    if (c === 'documentStart') state.work.push({ event: 'start', ...base })
    else if (c === 'documentRelease') state.work.push({ event: 'release', ...base })
    else if (c === 'documentPositionQuantity' || c === 'documentPositionDelete')
      state.work.push({ event: 'edit', ...base })
    else if (c === 'completeDocument' && last.accepted === true) {
      const items = [...(gathering.get(p.documentId) ?? []), ...(Array.isArray(p.items) ? p.items : [])]
      if (p.final !== true) return void gathering.set(p.documentId, items)
      gathering.delete(p.documentId)
      state.work.push(completion(base, p, items))
    }
  }

  function completion(base, p, items) {
    const role = p.role === 'checker' ? 'checker' : 'collector'
    const quantities = new Map(items.map((i) => [i.positionId, Number(i.quantity) || 0]))
    const started = state.work.findLast(
      (w) => w.documentId === base.documentId && (w.event === 'start' || w.event === 'release'),
    )
    const openedAt = Number(p.timeline?.openedAt) || base.at
    const from = started?.event === 'start' ? Math.min(started.at, openedAt) : openedAt
    const collected = state.work.findLast(
      (w) => w.event === 'complete' && w.role === 'collector' && w.documentId === base.documentId,
    )
    const discrepancies =
      role === 'checker' && collected
        ? [...quantities].filter(([id, q]) => (collected.quantities[id] ?? 0) !== q).length
        : 0
    return {
      event: 'complete',
      ...base,
      role,
      startedAt: from,
      seconds: Math.max(0, (base.at - from) / 1000),
      positions: [...quantities.values()].filter((q) => q > 0).length,
      units: [...quantities.values()].reduce((a, b) => a + b, 0),
      scans: Number(p.timeline?.scans) || 0,
      shortfalls: ordered(base.documentId).filter((o) => (quantities.get(o.id) ?? 0) < Number(o.quantity))
        .length,
      discrepancies,
      quantities: Object.fromEntries(quantities),
    }
  }

  function workLog(p) {
    const byEmployee = new Map()
    for (const w of state.work) {
      if (w.event !== 'complete' || !inPeriod(p, w.at)) continue
      const row = byEmployee.get(w.employee.id) ?? { employee: w.employee, roles: new Set(), done: [] }
      row.roles.add(w.role)
      row.done.push(w)
      byEmployee.set(w.employee.id, row)
    }
    const sum = (list, key) => list.reduce((a, w) => a + w[key], 0)
    const rows = [...byEmployee.values()].map(({ employee, roles, done }) => {
      const seconds = sum(done, 'seconds')
      return {
        employeeId: employee.id,
        employeeName: employee.name,
        role: roles.size === 1 && roles.has('checker') ? 'checker' : 'collector',
        documents: new Set(done.map((w) => w.documentId)).size,
        positions: sum(done, 'positions'),
        units: sum(done, 'units'),
        avgDocSeconds: seconds / done.length,
        scansPerMinute: seconds > 0 ? sum(done, 'scans') / (seconds / 60) : 0,
        shortfalls: sum(done, 'shortfalls'),
        discrepancies: sum(done, 'discrepancies'),
      }
    })
    return { rows: rows.sort((a, b) => a.employeeName.localeCompare(b.employeeName)) }
  }

  function documentsWorked(p) {
    const docs = new Map()
    for (const w of state.work) {
      if (!inPeriod(p, w.at) || w.event === 'release') continue
      const key = `${w.type}:${w.documentId}`
      const doc = docs.get(key) ?? { type: w.type, documentId: w.documentId, work: [] }
      doc.work.push(w)
      docs.set(key, doc)
    }
    return [...docs.values()].map(({ type, documentId, work }) => {
      const collected = work.findLast((w) => w.event === 'complete' && w.role === 'collector')
      const checked = work.findLast((w) => w.event === 'complete' && w.role === 'checker')
      const holder = work.findLast((w) => w.event === 'start')
      const completions = work.filter((w) => w.event === 'complete')
      const first = Math.min(...work.map((w) => (w.event === 'complete' ? w.startedAt : w.at)))
      return {
        msType: type,
        documentId,
        name: documentName(type, documentId),
        collector: (collected ?? holder)?.employee ?? null,
        checker: checked?.employee ?? null,
        startedAt: new Date(first).toISOString(),
        collectedAt: collected ? new Date(collected.at).toISOString() : null,
        checkedAt: checked ? new Date(checked.at).toISOString() : null,
        seconds: completions.reduce((a, w) => a + w.seconds, 0),
        positions: (checked ?? collected)?.positions ?? 0,
        shortfalls: collected?.shortfalls ?? 0,
        edits: work.filter((w) => w.event === 'edit').length,
      }
    })
  }

  function documentsPage(p) {
    const all = documentsWorked(p)
    const offset = Number.isInteger(p.offset) && p.offset > 0 ? p.offset : 0
    return { items: all.slice(offset, offset + state.pageSize), total: all.length }
  }

  function derivedShifts(p) {
    const shifts = new Map()
    for (const w of state.work) {
      if ((w.event !== 'start' && w.event !== 'complete') || !inPeriod(p, w.at)) continue
      const key = `${w.employee.id}|${dayOf(w.at)}`
      const shift = shifts.get(key) ?? { employee: w.employee, date: dayOf(w.at), moments: [] }
      shift.moments.push(w.event === 'complete' ? w.startedAt : w.at, w.at)
      shifts.set(key, shift)
    }
    return shifts
  }

  function timesheet(p) {
    const names = new Map(state.work.map((w) => [w.employee.id, w.employee.name]))
    const rows = new Map()
    for (const [key, { employee, date, moments }] of derivedShifts(p)) {
      moments.sort((a, b) => a - b)
      const breaks = []
      for (let i = 1; i < moments.length; i++) {
        if (moments[i] - moments[i - 1] >= BREAK_MS) breaks.push({ from: moments[i - 1], to: moments[i] })
      }
      const start = moments[0]
      const end = moments[moments.length - 1]
      const pause = breaks.reduce((a, b) => a + (b.to - b.from), 0)
      rows.set(key, {
        employeeId: employee.id,
        employeeName: employee.name,
        date,
        start: new Date(start).toISOString(),
        end: new Date(end).toISOString(),
        hours: (end - start - pause) / 3_600_000,
        breaks: breaks.map((b) => ({
          from: new Date(b.from).toISOString(),
          to: new Date(b.to).toISOString(),
        })),
        corrected: false,
        note: '',
      })
    }
    for (const [key, edit] of Object.entries(state.shiftEdits)) {
      if (edit.date < p.from || edit.date > p.to) continue
      const row = rows.get(key) ?? {
        employeeId: edit.employeeId,
        employeeName: names.get(edit.employeeId) ?? '',
        date: edit.date,
        breaks: [],
      }
      rows.set(key, {
        ...row,
        start: edit.start,
        end: edit.end,
        hours: (minutesOf(edit.end) - minutesOf(edit.start)) / 60,
        breaks: [],
        corrected: true,
        note: edit.note,
      })
    }
    return {
      rows: [...rows.values()].sort(
        (a, b) => a.date.localeCompare(b.date) || a.employeeName.localeCompare(b.employeeName),
      ),
    }
  }

  function editShift(p) {
    if (typeof p.employeeId !== 'string' || p.employeeId === '') return invalid('Не выбран сотрудник.')
    if (!parseDay(p.date)) return invalid('Не указан день.')
    const start = minutesOf(p.start)
    const end = minutesOf(p.end)
    if (start === null || end === null) return invalid('Время смены — в виде ЧЧ:ММ.')
    if (end <= start) return invalid('Конец смены раньше начала.')
    const note = typeof p.note === 'string' ? p.note.trim() : ''
    if (note.length > NOTE_MAX) return invalid('Примечание длиннее 200 знаков.')
    state.shiftEdits[`${p.employeeId}|${p.date}`] = {
      employeeId: p.employeeId,
      date: p.date,
      start: p.start,
      end: p.end,
      note,
    }
    return { ok: true }
  }

  function reportRows(report, p) {
    if (report === 'workLog')
      return [
        ['Сотрудник', 'Документов', 'Позиций', 'Единиц'],
        ...workLog(p).rows.map((r) => [r.employeeName, r.documents, r.positions, r.units]),
      ]
    if (report === 'workLogDocuments')
      return [
        ['Документ', 'Собрал', 'Проверил', 'Позиций'],
        ...documentsWorked(p).map((d) => [
          d.name || d.documentId,
          d.collector?.name,
          d.checker?.name,
          d.positions,
        ]),
      ]
    return [
      ['Сотрудник', 'День', 'Часы', 'Примечание'],
      ...timesheet(p).rows.map((r) => [r.employeeName, r.date, String(r.hours).replace('.', ','), r.note]),
    ]
  }

  function exportFile(p) {
    if (!REPORTS.has(p.report)) return invalid('Нет такого отчета.')
    const fileName = `${p.report}_${p.from}_${p.to}.xlsx`
    const path = `/reports/${randomUUID()}/${fileName}`
    const host = fileHost?.host ?? 'files.stand-in.invalid'
    fileHost?.setFiles({
      [path]: { text: csv(reportRows(p.report, p)), contentType: 'text/csv; charset=utf-8' },
    })
    const url = `https://${host}${path}`
    state.exports.push({ report: p.report, from: p.from, to: p.to, url })
    return { url, fileName }
  }

  const listed = ({ token: _token, ...link }) => ({ ...link, state: 'ok' })

  function createLink(p) {
    if (!REPORTS.has(p.report)) return invalid('Нет такого отчета.')
    if (!Number.isInteger(p.days) || p.days < 1 || p.days > MAX_DAYS)
      return invalid('Период — от 1 до 366 дней.')
    if (!FORMATS.has(p.format)) return invalid('Нет такого формата.')
    if (p.name !== undefined && (typeof p.name !== 'string' || p.name.length > NAME_MAX))
      return invalid('Название длиннее 64 знаков.')
    if (state.linkLimit > 0 && state.links.length >= state.linkLimit) return refusal('limit-exceeded')
    const now = new Date().toISOString()
    const link = {
      id: randomUUID(),
      token: randomBytes(32).toString('hex'),
      name: typeof p.name === 'string' ? p.name : '',
      report: p.report,
      days: p.days,
      format: p.format,
      employeeId: '',
      createdAt: now,
      lastBuiltAt: now,
    }
    state.links.push(link)
    return { id: link.id, token: link.token, path: LINK_PATH + link.token, built: true }
  }

  function revokeLink(p) {
    const before = state.links.length
    state.links = state.links.filter((l) => l.id !== p.id)
    return state.links.length < before ? { ok: true } : refusal('not-found')
  }

  function answerFor(c, p) {
    switch (c) {
      case 'workLogReport':
        return periodRefusal(p) ?? workLog(p)
      case 'workLogDocuments':
        return periodRefusal(p) ?? documentsPage(p)
      case 'timesheetReport':
        return periodRefusal(p) ?? timesheet(p)
      case 'timesheetEdit':
        return editShift(p)
      case 'reportExport':
        return periodRefusal(p) ?? exportFile(p)
      case 'reportLinkGet':
        return { links: state.links.map(listed), limit: state.linkLimit }
      case 'reportLinkCreate':
        return createLink(p)
      case 'reportLinkRevoke':
        return revokeLink(p)
    }
  }

  /** The file behind a report link: the last days of its report, until it is revoked. */
  function linkFile(token) {
    const link = state.links.find((l) => l.token === token)
    if (!link) return null
    const now = Date.now()
    const period = { from: dayOf(now - (link.days - 1) * 86_400_000), to: dayOf(now) }
    return { text: csv(reportRows(link.report, period)), contentType: 'text/csv; charset=utf-8' }
  }

  return {
    answer(c, p = {}) {
      if (!REQUESTS.has(c)) return null
      return [isAdmin() ? answerFor(c, p) : refusal('forbidden')]
    },
    amend(c, p = {}, pages) {
      record(c, p, pages)
      return pages
    },
    /** GET of a report link's address. */
    serve(method, pathname) {
      if (method !== 'GET' || !pathname.startsWith(LINK_PATH)) return null
      return linkFile(pathname.slice(LINK_PATH.length)) ?? { status: 404, text: 'not found' }
    },
    change(given) {
      for (const key of ['pageSize', 'linkLimit']) if (given[key] !== undefined) state[key] = given[key]
    },
    state: () => structuredClone(state),
    reset() {
      state = defaults()
      gathering = new Map()
    },
  }
}
