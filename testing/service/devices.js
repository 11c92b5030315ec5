// The account's device sessions and one-time activation codes. Every device
// token the service issues opens a session under its token id (jti); the
// session remembers its last exchange and what the device reported (its
// name, printers and consent to sign). An administrator lists and revokes
// sessions and issues a code for an employee, which deviceAuth then accepts
// once, before it expires. A revoked session is told to log out, and its
// token is refused from then on.
import { randomInt } from 'node:crypto'

const nowSeconds = () => Math.floor(Date.now() / 1000)

function defaultEmployees() {
  return [
    { id: 'w1', fullName: 'Иван Петров', uid: 'ivan', phone: '+7 900 123-45-67' },
    { id: 'w2', fullName: 'Ольга Смирнова', email: 'olga@example.ru', phone: '+7 900 765-43-21' },
  ]
}

function newPin() {
  const part = () => String(randomInt(0, 10000)).padStart(4, '0')
  return `${part()}-${part()}`
}

const refusal = (errorCode, error) => ({ errorCode, error })

export function createDevices({ isAdmin, forceLogout }) {
  let sessions = new Map()
  let employees = defaultEmployees()
  let pins = []
  let pinTtlSec = 300

  function open(jti, { userId = '', createdAt = nowSeconds() } = {}) {
    if (!sessions.has(jti)) {
      sessions.set(jti, { jti, userId, createdAt, lastExchangeAt: null, revoked: false })
    }
    return sessions.get(jti)
  }

  /** The code's employee when it is one we issued, unused and unexpired; the code is spent. */
  function takePin(pin) {
    const issued = pins.find((p) => p.pin === pin && !p.usedAt && p.expiresAt > Date.now())
    if (!issued) return null
    issued.usedAt = Date.now()
    return issued.employeeId
  }

  // What a device's own messages tell about it.
  function observe(jti, c, p = {}) {
    const session = sessions.get(jti)
    if (!session) return
    session.lastExchangeAt = nowSeconds()
    if (c === 'reportPrinters' && Array.isArray(p.printers)) session.printers = p.printers
    if (c === 'reportCertificates' && typeof p.deviceName === 'string' && p.deviceName) {
      session.name = p.deviceName
    }
    if (c === 'cryptoConsent') session.crypto = { granted: p.granted === true, at: p.at ?? null }
  }

  function listItem({ revoked: _revoked, ...session }) {
    return { ...session, lastExchangeAt: session.lastExchangeAt ?? undefined }
  }

  function revoke(jti) {
    const session = typeof jti === 'string' ? sessions.get(jti) : undefined
    if (!session) return refusal('not-found', 'Сессия не найдена')
    if (!session.revoked) {
      session.revoked = true
      forceLogout(jti)
    }
    return {}
  }

  function generatePin(employeeId) {
    if (!employees.some((e) => e.id === employeeId)) return refusal('not-found', 'Сотрудник не найден')
    const pin = newPin()
    pins.push({ pin, employeeId, expiresAt: Date.now() + pinTtlSec * 1000, usedAt: null })
    return { pin, expiresIn: pinTtlSec, employeeId }
  }

  return {
    open,
    takePin,
    observe,
    isRevoked: (jti) => sessions.get(jti)?.revoked === true,
    answer(c, p = {}) {
      if (!['tsdSessionList', 'tsdRevokeSession', 'tsdEmployeeList', 'tsdGeneratePin'].includes(c))
        return null
      if (!isAdmin()) return [refusal('forbidden', 'Только администратор аккаунта')]
      switch (c) {
        case 'tsdSessionList':
          return [{ items: [...sessions.values()].filter((s) => !s.revoked).map(listItem) }]
        case 'tsdRevokeSession':
          return [revoke(p.jti)]
        case 'tsdEmployeeList':
          return [{ items: employees.map((e) => ({ ...e })) }]
        default:
          return [generatePin(p.employeeId)]
      }
    },
    change(change) {
      if (Array.isArray(change.sessions)) {
        for (const { jti, ...fields } of change.sessions) Object.assign(open(jti, fields), fields)
      }
      if (Array.isArray(change.employees)) employees = structuredClone(change.employees)
      if (typeof change.pinTtlSec === 'number') pinTtlSec = change.pinTtlSec
    },
    state: () => ({
      sessions: [...sessions.values()].map((s) => structuredClone(s)),
      employees: structuredClone(employees),
      pins: pins.map((p) => ({ ...p })),
      pinTtlSec,
    }),
    reset() {
      sessions = new Map()
      employees = defaultEmployees()
      pins = []
      pinTtlSec = 300
    },
  }
}
