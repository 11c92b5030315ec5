// The service's side of document work: the worker's roles, each document's
// stage and who holds it, the account's control settings, its employees and
// the questions asked when a document is finished. Refusals carry the codes
// and details the page turns into its texts.

const STAGES = new Set(['new', 'collecting', 'collected', 'checked'])
const ROLES = ['collector', 'checker']

export function defaultDesk() {
  return {
    // The worker this device signs in as; deviceWhoAmI reports it.
    worker: {
      id: 'w1',
      name: 'Иван Петров',
      roles: [],
      activeRole: null,
      admin: false,
    },
    rolesEnabled: false,
    permissions: ['collect'],
    controlSettings: {
      shortfallReasons: [],
      shortfallReasonRequired: false,
      allowCheckOwn: false,
      requireStart: false,
      releaseOnExit: false,
      collectorCanRelease: true,
      checkerCanRelease: false,
      releaseReasonRequired: false,
      releaseReasons: [],
      requireBoxes: false,
      configured: false,
    },
    editQuantity: { roles: [], configured: false },
    // documentId -> { stage, collector, checker, startedAt, releases: [{reason, auto}] }
    stages: {},
    employees: [
      { id: 'w1', name: 'Иван Петров', phone: '79001234567', roles: [] },
      {
        id: 'w2',
        name: 'Ольга Смирнова',
        phone: '79007654321',
        roles: ['checker'],
      },
    ],
    // event ("collected" | "checked") -> questions
    questions: {},
  }
}

function refusal(errorCode, error, details = {}) {
  return { errorCode, error, ...details }
}

function rolesOnly(list) {
  return Array.isArray(list) ? ROLES.filter((r) => list.includes(r)) : []
}

export function createDesk() {
  let desk = defaultDesk()

  const me = () => ({ id: desk.worker.id, name: desk.worker.name })
  const stageOf = (id) => (desk.stages[id] ??= { stage: 'new', releases: [] })

  function roleAnswer() {
    return {
      roles: desk.worker.roles,
      activeRole: desk.worker.activeRole,
      permissions: desk.permissions,
    }
  }

  /** A device signed in by one of the account's employees speaks for that employee. */
  function identity(sub) {
    const employee = desk.employees.find((e) => e.id === sub && e.id !== desk.worker.id)
    if (employee) {
      return {
        userId: employee.id,
        role: 'user',
        roles: rolesOnly(employee.roles),
        activeRole: employee.roles.length === 1 ? employee.roles[0] : null,
        permissions: desk.permissions,
        features: { roles: desk.rolesEnabled },
      }
    }
    return {
      userId: desk.worker.id,
      role: desk.worker.admin ? 'admin' : 'user',
      roles: desk.worker.roles,
      activeRole: desk.worker.activeRole,
      permissions: desk.permissions,
      features: { roles: desk.rolesEnabled },
    }
  }

  function start(p) {
    const doc = stageOf(p.documentId)
    if (doc.stage === 'collecting' && doc.collector?.id !== desk.worker.id) {
      return refusal('taken', 'document is taken', {
        collector: doc.collector,
        startedAt: doc.startedAt,
      })
    }
    if (doc.stage !== 'new' && doc.stage !== 'collecting') {
      return refusal('wrong-stage', 'wrong stage', { stage: doc.stage })
    }
    doc.stage = 'collecting'
    doc.collector = me()
    doc.startedAt ??= new Date().toISOString()
    return {
      stage: doc.stage,
      collector: doc.collector,
      startedAt: doc.startedAt,
    }
  }

  function release(p) {
    const doc = stageOf(p.documentId)
    const settings = desk.controlSettings
    if (doc.stage !== 'collecting') return refusal('wrong-stage', 'wrong stage', { stage: doc.stage })
    const own = doc.collector?.id === desk.worker.id
    const allowed = own
      ? desk.worker.admin || settings.collectorCanRelease
      : desk.worker.admin || (desk.worker.activeRole === 'checker' && settings.checkerCanRelease)
    if (!allowed) return refusal('forbidden', '')
    if (settings.releaseReasonRequired && !p.auto && !(typeof p.reason === 'string' && p.reason.trim())) {
      return refusal('reason-required', 'reason required')
    }
    if (typeof p.reason === 'string' && p.reason.length > 255)
      return refusal('invalid', 'Причина длиннее 255 знаков')
    doc.releases.push({ reason: p.reason ?? null, auto: p.auto === true })
    doc.stage = 'new'
    delete doc.collector
    delete doc.startedAt
    return { stage: 'new' }
  }

  function selectRoles(p) {
    const roles = rolesOnly(p.roles)
    if (roles.length === 0) return refusal('invalid', 'roles are required')
    desk.worker.roles = roles
    desk.worker.activeRole = roles.length === 1 ? roles[0] : null
    return roleAnswer()
  }

  function switchRole(p) {
    if (!desk.worker.roles.includes(p.role)) return refusal('role-not-assigned', 'role not assigned')
    desk.worker.activeRole = p.role
    return roleAnswer()
  }

  function settingsGet(p) {
    const blocks = Array.isArray(p.blocks) ? p.blocks : ['roles', 'editQuantity']
    const answer = {}
    if (blocks.includes('roles')) answer.roles = desk.controlSettings
    if (blocks.includes('editQuantity')) answer.editQuantity = desk.editQuantity
    return answer
  }

  function settingsSet(p) {
    if (!desk.worker.admin) return refusal('forbidden', 'Только администратор аккаунта')
    const answer = {}
    if (p.roles && typeof p.roles === 'object') {
      const reasons = [...(p.roles.shortfallReasons ?? []), ...(p.roles.releaseReasons ?? [])]
      if (reasons.some((r) => typeof r !== 'string' || r.length > 100))
        return refusal('invalid', 'Причина длиннее 100 знаков')
      const { configured: _ignored, ...given } = p.roles
      desk.controlSettings = {
        ...desk.controlSettings,
        ...given,
        configured: true,
      }
      answer.roles = desk.controlSettings
    }
    if (p.editQuantity && typeof p.editQuantity === 'object') {
      desk.editQuantity = {
        roles: rolesOnly(p.editQuantity.roles),
        configured: true,
      }
      answer.editQuantity = desk.editQuantity
    }
    return answer
  }

  function setEmployeeRoles(p) {
    if (!desk.worker.admin) return refusal('forbidden', 'Только администратор аккаунта')
    const employee =
      typeof p.employeeId === 'string'
        ? desk.employees.find((e) => e.id === p.employeeId)
        : desk.employees.find((e) => e.phone === p.phone)
    if (!employee) return refusal('invalid', 'employee not found')
    employee.roles = rolesOnly(p.roles)
    return { roles: employee.roles }
  }

  /** The final page of a completion moves the document on; refusals come first. */
  function complete(p) {
    const doc = stageOf(p.documentId)
    if (!desk.rolesEnabled) return null
    const role = p.role
    if (role === 'checker' && doc.stage !== 'collected')
      return refusal('wrong-stage', 'wrong stage', { stage: doc.stage })
    if (role === 'collector' && desk.controlSettings.requireStart && doc.stage === 'new')
      return refusal('start-required', 'start required')
    if (p.final !== true) return null
    if (
      role === 'checker' &&
      desk.controlSettings.requireBoxes &&
      !(Number.isInteger(p.boxes) && p.boxes > 0)
    )
      return refusal('boxes-required', 'boxes required')
    if (role === 'checker') {
      doc.stage = 'checked'
      doc.checker = me()
    } else {
      doc.stage = 'collected'
      doc.collector = me()
    }
    return { accepted: true, stage: doc.stage }
  }

  /** Answer pages for the request, or null when this desk does not answer it. */
  function answer(c, p = {}) {
    switch (c) {
      case 'documentStart':
        return [start(p)]
      case 'documentRelease':
        return [release(p)]
      case 'roleSelect':
        return [selectRoles(p)]
      case 'roleSwitch':
        return [switchRole(p)]
      case 'accountSettingsGet':
        return [settingsGet(p)]
      case 'accountSettingsSet':
        return [settingsSet(p)]
      case 'employeeList':
        return [{ items: desk.employees }]
      case 'employeeRoleSet':
        return [setEmployeeRoles(p)]
      case 'finishQuestions':
        return [{ questions: desk.questions[p.event] ?? [] }]
      case 'completeDocument': {
        const reply = complete(p)
        return reply ? [reply] : null
      }
      default:
        return null
    }
  }

  return {
    answer,
    identity,
    /** Documents' stages as they stand, for list answers and for tests. */
    stageOf: (id) => (desk.stages[id] ? { ...desk.stages[id] } : null),
    rolesEnabled: () => desk.rolesEnabled,
    state: () => structuredClone(desk),
    change(given) {
      const next = { ...desk, ...given }
      if (given.worker) next.worker = { ...desk.worker, ...given.worker }
      if (given.controlSettings)
        next.controlSettings = {
          ...desk.controlSettings,
          ...given.controlSettings,
        }
      if (given.stages) {
        next.stages = { ...desk.stages }
        for (const [id, doc] of Object.entries(given.stages)) {
          if (!STAGES.has(doc.stage)) throw new Error(`unknown stage ${doc.stage}`)
          next.stages[id] = { releases: [], ...doc }
        }
      }
      desk = next
    },
    reset() {
      desk = defaultDesk()
    },
  }
}
