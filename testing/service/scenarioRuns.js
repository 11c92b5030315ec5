// The scenario the service runs in the inventory system after a finished
// document: the run it starts on completion (answered as scenario {runId,
// queued}), its actions carried out one by one with a push after each step,
// the status request and the administrator's retry of a failed run.

function defaults() {
  return {
    // event ("collected" | "checked") -> [{type, label?, fail?}]; fail is the error text of that action
    plans: {},
    stepMs: 50,
    pushes: true,
    // A run stays "running" without ever ending.
    stuck: false,
    runs: [],
    // The scenarios block of the account settings, as last saved.
    settings: null,
  }
}

const VALUE_TYPES = ['long', 'double', 'string', 'text', 'boolean']

/** A configured question as finishQuestions asks it: statuses named, the field's value type given. */
function askedQuestion(question, reference) {
  const base = {
    id: question.id,
    type: question.type,
    label: question.label,
    required: question.required === true,
  }
  if (question.type === 'state') {
    const states = Object.values(reference.states ?? {}).flat()
    const options = (question.stateIds ?? []).map((id) => ({
      id,
      name: states.find((s) => s.id === id)?.name ?? id,
    }))
    return { ...base, options }
  }
  const field = Object.values(reference.attributes ?? {})
    .flat()
    .find((a) => a.id === question.attributeId)
  return { ...base, valueType: VALUE_TYPES.includes(field?.type) ? field.type : 'string' }
}

export function createScenarioRuns({ push, later, isAdmin, reference = () => ({}) }) {
  let state = defaults()
  let counter = 0

  const view = (run) => ({
    runId: run.runId,
    documentId: run.documentId,
    event: run.event,
    status: run.status,
    actions: run.actions.map(({ fail: _fail, ...action }) => ({ ...action })),
  })

  function advance(run) {
    if (state.stuck) {
      run.status = 'running'
      if (state.pushes) push('scenarioRun.push', view(run))
      return
    }
    const next = run.actions.find((a) => a.status === 'pending')
    if (!next) {
      run.status = run.actions.some((a) => a.status === 'error') ? 'error' : 'done'
    } else {
      run.status = 'running'
      if (next.fail) {
        next.status = 'error'
        next.error = next.fail
      } else {
        next.status = 'done'
        delete next.error
      }
    }
    if (state.pushes) push('scenarioRun.push', view(run))
    if (run.status === 'running') later(state.stepMs, () => advance(run))
  }

  function start(p) {
    const plan = state.plans[p.role === 'checker' ? 'checked' : 'collected'] ?? []
    if (plan.length === 0) return null
    counter += 1
    const run = {
      runId: `run-${counter}`,
      documentId: p.documentId,
      event: p.role === 'checker' ? 'checked' : 'collected',
      status: 'queued',
      actions: plan.map((a, idx) => ({
        idx,
        type: a.type,
        status: 'pending',
        attempts: 0,
        ...(a.label ? { params: { label: a.label } } : {}),
        ...(a.fail ? { fail: a.fail } : {}),
      })),
    }
    state.runs.push(run)
    later(state.stepMs, () => advance(run))
    return { runId: run.runId, queued: run.actions.length }
  }

  function retry(p) {
    if (!isAdmin()) return { errorCode: 'forbidden', error: 'forbidden' }
    const run = state.runs.find((r) => r.runId === p.runId)
    if (!run) return { errorCode: 'not-found', error: 'run not found' }
    if (run.status !== 'error') return { errorCode: 'invalid', error: 'run is not failed' }
    for (const action of run.actions) {
      if (action.status !== 'error') continue
      action.status = 'pending'
      action.attempts += 1
      delete action.fail
      delete action.error
    }
    run.status = 'queued'
    later(state.stepMs, () => advance(run))
    return { runId: run.runId, queued: run.actions.filter((a) => a.status === 'pending').length }
  }

  return {
    answer(c, p = {}) {
      if (c === 'scenarioRunStatus')
        return [{ runs: state.runs.filter((r) => r.documentId === p.documentId).map(view) }]
      if (c === 'scenarioRetry') return [retry(p)]
      return null
    },
    /** The scenarios block rides on the account settings; a final accepted completion page starts the event's scenario. */
    amend(c, p = {}, pages) {
      if (c === 'accountSettingsGet' && Array.isArray(p.blocks) && p.blocks.includes('scenarios'))
        return state.settings ? pages.map((page) => ({ ...page, scenarios: state.settings })) : pages
      if (c === 'accountSettingsSet' && p.scenarios && typeof p.scenarios === 'object') {
        if (!isAdmin()) return [{ errorCode: 'forbidden', error: 'forbidden' }]
        state.settings = { ...p.scenarios, configured: true }
        return pages.map((page) => ({ ...page, scenarios: state.settings }))
      }
      // Once scenarios are saved, their questions are the ones asked when finishing.
      if (c === 'finishQuestions' && state.settings) {
        const ask = state.settings.events?.[p.event]?.ask ?? []
        return [{ questions: ask.map((q) => askedQuestion(q, reference())) }]
      }
      if (c !== 'completeDocument' || p.final !== true) return pages
      const last = pages[pages.length - 1]
      if (!last || last.accepted !== true) return pages
      const scenario = start(p)
      return scenario ? [...pages.slice(0, -1), { ...last, scenario }] : pages
    },
    change(given) {
      for (const key of ['plans', 'stepMs', 'pushes', 'stuck']) {
        if (given[key] !== undefined) state[key] = given[key]
      }
    },
    state: () => ({ ...state, runs: state.runs.map(view) }),
    reset() {
      state = defaults()
    },
  }
}
