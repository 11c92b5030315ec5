// The marking system as the service relays it: checkMarks answers each code
// with its status the way the service words it (INTRODUCED for a code in
// circulation, a failed code with ok false and the system's message), and
// withdrawal tasks with their question, the worker's confirmation and the
// notice that ends them.

// Answers by our status name, in the service's own words.
const STATUS_ANSWERS = {
  IN_CIRCULATION: { ok: true, status: 'INTRODUCED', statusTitle: 'В обороте', ownedByUs: true },
  EMITTED: { ok: false, status: 'EMITTED', statusTitle: 'Эмитирован' },
  APPLIED: { ok: false, status: 'APPLIED', statusTitle: 'Нанесен' },
  WITHDRAWN: { ok: false, status: 'WITHDRAWN', statusTitle: 'Выбыл' },
  RETIRED: { ok: false, status: 'RETIRED', statusTitle: 'Списан' },
  DISAGGREGATED: { ok: false, status: 'DISAGGREGATED', statusTitle: 'Расформирован' },
  UNKNOWN: { ok: false, message: 'КИ не найден' },
  NOT_CHECKED: { ok: true, status: 'NOT_CHECKED', message: 'Честный Знак не ответил' },
  REJECTED: { ok: false, status: 'REJECTED', message: 'Код нельзя отгружать: владелец другой' },
}

export const MARK_STATUS_NAMES = Object.keys(STATUS_ANSWERS)

function answerOf(given) {
  if (typeof given === 'string') return STATUS_ANSWERS[given] ?? { status: given }
  return given !== null && typeof given === 'object' ? given : STATUS_ANSWERS.IN_CIRCULATION
}

export function createMarking() {
  // code -> a status name of ours or a whole answer as the service would send it
  let marks = {}
  let defaultMark = 'IN_CIRCULATION'
  let tasks = {}

  function check(p) {
    const codes = Array.isArray(p.codes) ? p.codes.filter((c) => typeof c === 'string') : []
    return {
      results: codes.map((code) => ({
        code,
        ...answerOf(Object.hasOwn(marks, code) ? marks[code] : defaultMark),
      })),
    }
  }

  function confirm(p) {
    const task = typeof p.taskId === 'string' && Object.hasOwn(tasks, p.taskId) ? tasks[p.taskId] : null
    if (!task) return { error: 'задача не найдена' }
    if (task.state !== 'open') return { error: 'задача уже закрыта' }
    if (typeof p.confirm !== 'boolean') return { error: 'confirm is required' }
    task.confirm = p.confirm
    task.state = p.confirm ? 'confirmed' : 'declined'
    return p.confirm ? { queued: true } : {}
  }

  return {
    /** Answer pages for the request, or null when marking does not answer it. */
    answer(c, p) {
      if (c === 'checkMarks') return [check(p ?? {})]
      if (c === 'czWithdrawConfirm') return [confirm(p ?? {})]
      return null
    },
    change(given) {
      if (given.marks !== null && typeof given.marks === 'object') marks = { ...marks, ...given.marks }
      if (given.defaultMark !== undefined) defaultMark = given.defaultMark
    },
    /** Opens a task; the page is asked with czWithdrawAsk.push. */
    ask(given) {
      tasks[given.taskId] = { ...given, state: 'open' }
      return given
    },
    /** Closes a task; the page is told with czWithdrawNotice.push. */
    notice(given) {
      if (Object.hasOwn(tasks, given.taskId)) tasks[given.taskId].state = given.state
      return given
    },
    state: () => structuredClone({ marks, defaultMark, tasks }),
    reset() {
      marks = {}
      defaultMark = 'IN_CIRCULATION'
      tasks = {}
    },
  }
}
