// Stand-in of the cloud service: one Socket.IO server on path "/e" speaking
// the {c, p, r} envelope on event "a", the anonymous-token endpoint, and a
// control interface through which tests script replies, push messages,
// force disconnects and read what the page sent. Loopback only.
import { createServer } from 'node:http'
import { Buffer } from 'node:buffer'
import { randomUUID } from 'node:crypto'
import { clearTimeout, setTimeout } from 'node:timers'
import { Server } from 'socket.io'
import { newSecret, signToken, verifyToken } from './tokens.js'
import { NO_ANSWER, REQUESTS, replyNameOf } from './names.js'
import { contentsPages, defaultFixtures, documentListPages, foundDocuments } from './fixtures.js'
import { createDesk } from './documents.js'
import { createAssortment } from './assortment.js'
import { createMarking } from './marking.js'
import { createAssortmentSync } from './assortmentSync.js'
import { createScenarioRuns } from './scenarioRuns.js'
import { createPositionEdits } from './positionEdits.js'
import { createReports } from './reports.js'
import { createOzon } from './ozon.js'
import { createCompletions } from './completions.js'
import { startLabelHost } from './labelHost.js'
import { printPointRegistry } from './printPoints.js'
import { defaultRules, rulesAnswer } from './rules.js'
import { createSigningDesk } from './signing.js'
import { createDevices } from './devices.js'

const HOST = '127.0.0.1'
const CONTROL = '/__control/'
const DOWNLOADS = '/docs/download/desktop/'
const MAX_BODY = 1 << 20

const CORS = {
  'access-control-allow-origin': '*',
  'access-control-allow-methods': 'GET, POST, OPTIONS',
  'access-control-allow-headers': 'content-type',
}

function defaultConfig() {
  return {
    anonLifetimeSeconds: 3600,
    deviceLifetimeSeconds: 3600 * 24 * 30,
    refreshRefused: false,
    // Sign-in: activation PINs the seller's account has issued, the SMS code
    // every phone gets, the PINs of workers' badges, and what deviceWhoAmI
    // adds to its answer.
    activationPins: ['1234-5678'],
    phoneCode: '123456',
    phoneCodeLength: 6,
    knownPhones: ['79001234567'],
    workerPins: { 111111: { workerId: 'w1', workerName: 'Иван Петров' } },
    whoAmI: { fullName: 'Иван Петров', moysklad: true },
    // Files of the download folder "/docs/download/desktop", by name.
    versionFiles: {},
    // Added to every answer, as a slow network would.
    latencyMs: 0,
  }
}

export async function startService({
  port = 0,
  requireToken = true,
  labelTls = null,
  secret = newSecret(),
} = {}) {
  const registry = printPointRegistry()
  const labelHost = labelTls ? await startLabelHost(labelTls) : null
  let config = defaultConfig()
  let fixtures = defaultFixtures()
  let rules = defaultRules()
  let scripts = new Map()
  // The next own answers of a name, computed as usual, then withheld or delayed.
  let answerTimings = new Map()
  let received = []
  let handshakes = []
  let refusals = []
  let refuseAlways = null
  let offline = false
  let offlineRefusals = []
  let endAtOnce = false
  let tokenRequests = []
  let tokenAnswers = []
  let tokenAnswerAlways = null
  const desk = createDesk()
  const assortment = createAssortment()
  const marking = createMarking()
  const signing = createSigningDesk(() => io.of('/').sockets.values())
  const timers = new Set()
  const completions = createCompletions()
  const devices = createDevices({
    isAdmin: () => desk.state().worker.admin,
    forceLogout(jti) {
      for (const socket of io.of('/').sockets.values()) {
        if (socket.data.claims?.jti === jti) socket.emit('a', { c: 'tsdForceLogout.push', p: {} })
      }
    },
  })

  const issueToken = ({ sub = randomUUID(), kind = 'device', lifetimeSeconds, jti } = {}) => {
    const lifetime =
      typeof lifetimeSeconds === 'number'
        ? lifetimeSeconds
        : kind === 'anon'
          ? config.anonLifetimeSeconds
          : config.deviceLifetimeSeconds
    return signToken(secret, { sub, kind, ...(jti ? { jti } : {}) }, lifetime)
  }

  const http = createServer((req, res) => {
    handleHttp(req, res).catch((e) => reply(res, 500, { error: String(e?.message ?? e) }))
  })

  const io = new Server(http, {
    path: '/e',
    cors: { origin: true },
    allowRequest: (req, callback) => {
      // An opening request (no session yet) is one try of a page to connect.
      if (offline && !new URL(req.url ?? '/', `http://${HOST}`).searchParams.has('sid')) {
        offlineRefusals.push({ at: Date.now() })
      }
      callback(offline ? 'offline' : null, !offline)
    },
  })

  io.use((socket, next) => {
    const token = socket.handshake.auth?.token
    const claims = verifyToken(secret, token)
    const refusal = (refusals.length ? refusals.shift() : refuseAlways) ?? tokenRefusal(claims)
    if (!refusal && claims?.kind === 'device' && claims.jti) devices.open(claims.jti)
    handshakes.push({
      kind: claims?.kind ?? null,
      sub: claims?.sub ?? null,
      refused: refusal ?? null,
      transport: socket.conn.transport.name,
      at: Date.now(),
    })
    if (refusal) return next(new Error(refusal))
    socket.data.claims = claims
    next()
  })

  // A handshake without a valid token of this instance, or with the token of
  // a revoked device session, is refused as the service refuses it; the
  // refusal is recorded like a scripted one.
  function tokenRefusal(claims) {
    if (requireToken && !claims) return 'Authentication error'
    return claims?.jti && devices.isRevoked(claims.jti) ? 'Authentication error' : null
  }

  io.on('connection', (socket) => {
    // A service in maintenance lets the page in and ends the connection at once.
    if (endAtOnce) {
      socket.disconnect(true)
      return
    }
    socket.on('a', (message) => onMessage(socket, message))
  })

  function later(ms, fn) {
    const timer = setTimeout(() => {
      timers.delete(timer)
      fn()
    }, ms)
    timers.add(timer)
  }

  // Later parts of the service, each with its answers, its control route
  // "/__control/<route>" and the control methods <method>(change) and <method>State().
  const parts = [
    {
      route: 'assortment-sync',
      method: 'assortmentSync',
      part: createAssortmentSync(),
    },
    {
      route: 'scenarios',
      method: 'scenarios',
      part: createScenarioRuns({
        push: (c, p) => io.emit('a', { c, p }),
        later,
        isAdmin: () => desk.state().worker.admin,
        reference: () => rules.reference,
      }),
    },
    { route: 'completions', method: 'completions', part: completions },
    { route: 'devices', method: 'devices', part: devices },
    {
      route: 'position-edits',
      method: 'positionEdits',
      part: createPositionEdits({
        fixtures: () => fixtures,
        permissions: () => desk.state().permissions,
      }),
    },
    {
      route: 'reports',
      method: 'reports',
      part: createReports({
        worker: () => desk.state().worker,
        isAdmin: () => desk.state().worker.admin,
        fixtures: () => fixtures,
        fileHost: labelHost,
      }),
    },
    {
      route: 'ozon',
      method: 'ozon',
      part: createOzon({ labelHost: () => labelHost }),
    },
  ]

  function emitPages(
    socket,
    name,
    pages,
    { delayMs = config.latencyMs, duplicate = false, closeAfter = false, rawPages } = {},
  ) {
    const send = () => {
      // A page given as JSON text goes out exactly as written, as a service
      // of another make (or a broken one) might send it: 1e999, megabytes.
      for (const text of rawPages ?? []) socket.conn.write(`2["a",{"c":${JSON.stringify(name)},"p":${text}}]`)
      for (const p of rawPages ? [] : pages) {
        socket.emit('a', { c: name, p })
        if (duplicate) socket.emit('a', { c: name, p })
      }
      // The connection breaks once the answer is on its way: the page has it
      // and reconnects, but nothing it sends next reaches this connection.
      if (closeAfter) socket.conn.close()
    }
    if (delayMs > 0) later(delayMs, send)
    else send()
  }

  function emitOwnAnswer(socket, c, pages) {
    const queue = answerTimings.get(c)
    const timing = queue?.shift()
    if (queue && queue.length === 0) answerTimings.delete(c)
    if (timing?.withhold) return
    emitPages(socket, replyNameOf(c), pages, {
      ...(timing?.delayMs === undefined ? {} : { delayMs: timing.delayMs }),
      closeAfter: timing?.closeAfter === true,
    })
  }

  function onMessage(socket, message) {
    if (message === null || typeof message !== 'object' || typeof message.c !== 'string') return
    const { c, p, r } = message
    received.push({ c, p, r })
    completions.receive(c, p ?? {})
    if (socket.data.claims?.jti) devices.observe(socket.data.claims.jti, c, p ?? {})
    const queue = scripts.get(c)
    const scripted = queue?.shift()
    if (queue && queue.length === 0) scripts.delete(c)
    if (scripted) {
      if (scripted.drop) return
      const pages = scripted.pages ?? [scripted.payload ?? {}]
      emitPages(socket, scripted.replyName ?? replyNameOf(c), pages, scripted)
      return
    }
    const repeated = completions.repeat(c, p ?? {})
    if (repeated) {
      emitOwnAnswer(socket, c, repeated)
      return
    }
    const answered = defaultAnswer(socket, c, p)
    // A request the service answers only after asking the page back.
    if (answered instanceof Promise) {
      answered.then((ready) => emitOwnAnswer(socket, c, ready))
      return
    }
    const pages =
      answered && parts.reduce((sent, { part }) => part.amend?.(c, p ?? {}, sent) ?? sent, answered)
    if (pages && completions.record(c, p ?? {}, pages)) emitOwnAnswer(socket, c, pages)
  }

  // Every device token opens a session of its own.
  const deviceTokens = (userId = '') => {
    const jti = randomUUID()
    devices.open(jti, { userId })
    return {
      token: issueToken({ kind: 'device', jti }),
      refreshToken: randomUUID(),
    }
  }

  function defaultAnswer(socket, c, p) {
    const signed = signing.answer(socket, c, p)
    if (signed !== undefined) return signed
    if (NO_ANSWER.has(c) || !REQUESTS.has(c)) return null
    for (const { part } of parts) {
      const pages = part.answer?.(c, p ?? {})
      if (pages) return pages
    }
    const fromState = desk.answer(c, p) ?? assortment.answer(c, p) ?? marking.answer(c, p)
    if (fromState) return fromState
    const rulesPages = rulesAnswer(rules, c, p)
    if (rulesPages) return rulesPages
    switch (c) {
      case 'deviceAuth': {
        if (config.activationPins.includes(p?.pin)) return [deviceTokens()]
        const employeeId = devices.takePin(p?.pin)
        return employeeId === null ? [{ error: 'invalid or expired pin' }] : [deviceTokens(employeeId)]
      }
      case 'phoneCodeRequest':
        return [{ ok: true, codeLength: config.phoneCodeLength }]
      case 'phoneCodeVerify':
        if (p?.code !== config.phoneCode) return [{ error: 'wrong code', errorCode: 'wrong_code' }]
        if (!config.knownPhones.includes(p?.phone))
          return [{ needsMoysklad: true, registrationToken: randomUUID() }]
        return [{ ...deviceTokens(), moysklad: true }]
      case 'phoneMoyskladConnect':
        return [{ ...deviceTokens(), moysklad: true }]
      case 'phoneStandaloneConnect':
        return [{ ...deviceTokens(), moysklad: false }]
      case 'workerAuth': {
        const worker = config.workerPins[p?.code]
        return [worker ? { ...worker, token: randomUUID() } : { error: 'wrong code' }]
      }
      case 'getDocumentList':
        return documentListPages(fixtures, p, withStage)
      case 'findDocument':
        return [foundDocuments(fixtures, p, withStage)]
      case 'subscribeDocument':
        return contentsPages(fixtures, p)
      case 'completeDocument':
        return [{ accepted: true }]
      case 'refreshDeviceJwt': {
        const { sub, kind, jti: tokenId } = socket.data.claims ?? {}
        const jti = kind === 'device' ? tokenId : undefined
        if (config.refreshRefused || (jti && devices.isRevoked(jti))) return [{ error: 'refresh refused' }]
        // The renewed token stays in the same device session.
        return [
          {
            token: issueToken({ sub, kind: 'device', jti }),
            refreshToken: randomUUID(),
          },
        ]
      }
      case 'deviceWhoAmI':
        return [
          {
            ...desk.identity(socket.data.claims?.sub),
            ...config.whoAmI,
            uid: socket.data.claims?.sub ?? null,
            kind: socket.data.claims?.kind ?? null,
          },
        ]
      case 'claimSupportCode':
        return [
          {
            code: p?.code || String(100000 + Math.floor(Math.random() * 900000)),
            error: '',
          },
        ]
      case 'printerRegister':
        return [registry.register(p)]
      case 'printerList':
        return [registry.list()]
      case 'printerForget':
        return [registry.forget(p)]
      default:
        return [{ ok: true }]
    }
  }

  // A list row carries the stage the document has reached here.
  function withStage(item) {
    const doc = desk.stageOf(item.id)
    // With roles every row has a stage; a document nobody touched is new.
    if (!doc) return desk.rolesEnabled() && item.stage === undefined ? { ...item, stage: 'new' } : item
    const { releases: _releases, ...stage } = doc
    return { ...item, ...stage }
  }

  const control = {
    desk(change) {
      desk.change(change)
    },
    deskState: () => desk.state(),
    assortment(change) {
      assortment.change(change)
    },
    assortmentState: () => assortment.state(),
    marks(change) {
      marking.change(change)
    },
    markingState: () => marking.state(),
    withdrawAsk(p) {
      control.push('czWithdrawAsk.push', marking.ask(p))
    },
    withdrawNotice(p) {
      control.push('czWithdrawNotice.push', marking.notice(p))
    },
    ...Object.fromEntries(
      parts.flatMap(({ method, part }) => [
        [method, (change) => part.change(change ?? {})],
        [`${method}State`, () => part.state()],
      ]),
    ),
    script(name, replies) {
      scripts.set(name, [...(scripts.get(name) ?? []), ...replies])
    },
    timeAnswers(name, timings) {
      answerTimings.set(name, [...(answerTimings.get(name) ?? []), ...timings])
    },
    /** Drops the scripted replies and answer timings of a name not used yet. */
    unscript(name) {
      scripts.delete(name)
      answerTimings.delete(name)
    },
    push(c, p = {}) {
      io.emit('a', { c, p })
    },
    disconnect() {
      for (const socket of io.of('/').sockets.values()) socket.conn.close()
    },
    /**
     * Ends every connection from the service's side, as a shutdown does: the
     * client does not come back by itself. With `always` it also ends each
     * later one right after its handshake, until told otherwise.
     */
    endConnections({ always } = {}) {
      if (always !== undefined) endAtOnce = Boolean(always)
      io.disconnectSockets(true)
    },
    setOffline(value) {
      offline = Boolean(value)
      if (offline) control.disconnect()
    },
    refuseHandshakes({ texts = [], always = null } = {}) {
      refusals = [...refusals, ...texts]
      refuseAlways = always
    },
    answerTokenRequests(answers = [], { always = null } = {}) {
      tokenAnswers = [...tokenAnswers, ...answers]
      tokenAnswerAlways = always
    },
    configure(change) {
      config = { ...config, ...change }
    },
    setFixtures(change) {
      fixtures = { ...fixtures, ...change }
    },
    printPoints: () => registry.points(),
    setPrintPoints(points) {
      registry.setPoints(points)
    },
    setLabels(files) {
      if (!labelHost) throw new Error('the service was started without a label host')
      labelHost.setFiles(files)
    },
    labelRequests: () => labelHost?.requests() ?? [],
    configureRules(change) {
      rules = { ...rules, ...structuredClone(change) }
    },
    rules: () => structuredClone(rules),
    ...signing.control,
    received: () => received.map((m) => ({ ...m })),
    handshakes: () => handshakes.map((h) => ({ ...h })),
    offlineRefusals: () => offlineRefusals.map((r) => ({ ...r })),
    tokenRequests: () => tokenRequests.map((r) => ({ ...r })),
    reset() {
      config = defaultConfig()
      fixtures = defaultFixtures()
      rules = defaultRules()
      scripts = new Map()
      answerTimings = new Map()
      received = []
      handshakes = []
      offlineRefusals = []
      endAtOnce = false
      tokenRequests = []
      refusals = []
      refuseAlways = null
      offline = false
      tokenAnswers = []
      tokenAnswerAlways = null
      desk.reset()
      assortment.reset()
      marking.reset()
      for (const { part } of parts) part.reset()
      registry.reset()
      signing.reset()
      labelHost?.reset()
      for (const timer of timers) clearTimeout(timer)
      timers.clear()
    },
  }

  async function handleHttp(req, res) {
    const url = new URL(req.url ?? '/', `http://${HOST}`)
    if (req.method === 'OPTIONS') return reply(res, 204)
    if (url.pathname === '/get-token' && req.method === 'GET') {
      const scripted = tokenAnswers.shift() ?? tokenAnswerAlways
      tokenRequests.push({ at: Date.now(), status: scripted?.status ?? 200 })
      if (scripted) return reply(res, scripted.status ?? 200, scripted.body)
      return reply(res, 200, { token: issueToken({ kind: 'anon' }) })
    }
    for (const { part } of parts) {
      const served = part.serve?.(req.method, url.pathname)
      if (served) return replyText(res, served.status ?? 200, served.text, served.contentType)
    }
    if (!url.pathname.startsWith(CONTROL)) return reply(res, 404, { error: 'not found' })
    const op = url.pathname.slice(CONTROL.length)
    if (req.method === 'GET') {
      if (op === 'received') return reply(res, 200, control.received())
      if (op === 'handshakes') return reply(res, 200, control.handshakes())
      if (op === 'offline-refusals') return reply(res, 200, control.offlineRefusals())
      if (op === 'token-requests') return reply(res, 200, control.tokenRequests())
      if (op === 'desk') return reply(res, 200, control.deskState())
      if (op === 'assortment') return reply(res, 200, control.assortmentState())
      if (op === 'marking') return reply(res, 200, control.markingState())
      if (op === 'print-points') return reply(res, 200, control.printPoints())
      if (op === 'label-requests') return reply(res, 200, control.labelRequests())
      if (op === 'rules') return reply(res, 200, control.rules())
      if (op === 'signing') return reply(res, 200, control.signingState())
      const part = parts.find((x) => x.route === op)
      if (part) return reply(res, 200, part.part.state())
      return reply(res, 404, { error: 'not found' })
    }
    if (req.method !== 'POST') return reply(res, 405, { error: 'method not allowed' })
    let body
    try {
      body = await readJson(req)
    } catch (e) {
      return reply(res, 400, { error: String(e?.message ?? e) })
    }
    switch (op) {
      case 'script':
        if (typeof body.name !== 'string' || !Array.isArray(body.replies)) {
          return reply(res, 400, { error: 'name and replies are required' })
        }
        control.script(body.name, body.replies)
        break
      case 'answer-timing':
        if (typeof body.name !== 'string' || !Array.isArray(body.timings)) {
          return reply(res, 400, { error: 'name and timings are required' })
        }
        control.timeAnswers(body.name, body.timings)
        break
      case 'push':
        if (typeof body.c !== 'string') return reply(res, 400, { error: 'c is required' })
        control.push(body.c, body.p ?? {})
        break
      case 'disconnect':
        control.disconnect()
        break
      case 'end-connections':
        control.endConnections(body)
        break
      case 'offline':
        control.setOffline(body.offline !== false)
        break
      case 'handshake':
        control.refuseHandshakes(body)
        break
      case 'token':
        return reply(res, 200, { token: issueToken(body) })
      case 'get-token':
        if (!Array.isArray(body.answers)) return reply(res, 400, { error: 'answers are required' })
        control.answerTokenRequests(body.answers, {
          always: body.always ?? null,
        })
        break
      case 'config':
        control.configure(body)
        break
      case 'fixtures':
        control.setFixtures(body)
        break
      case 'desk':
        control.desk(body)
        break
      case 'assortment':
        control.assortment(body)
        break
      case 'marks':
        control.marks(body)
        break
      case 'withdraw-ask':
        if (typeof body.taskId !== 'string') return reply(res, 400, { error: 'taskId is required' })
        control.withdrawAsk(body)
        break
      case 'withdraw-notice':
        if (typeof body.taskId !== 'string') return reply(res, 400, { error: 'taskId is required' })
        control.withdrawNotice(body)
        break
      case 'print-points':
        if (!Array.isArray(body.points)) return reply(res, 400, { error: 'points are required' })
        control.setPrintPoints(body.points)
        break
      case 'labels':
        if (!labelHost) return reply(res, 404, { error: 'no label host' })
        if (body.files === null || typeof body.files !== 'object') {
          return reply(res, 400, { error: 'files are required' })
        }
        control.setLabels(body.files)
        break
      case 'rules':
        control.configureRules(body)
        break
      case 'signing':
        control.configureSigning(body)
        break
      case 'sign-request':
        return reply(res, 200, { requestId: control.requestSignature(body) })
      case 'reset':
        control.reset()
        break
      default: {
        const part = parts.find((x) => x.route === op)
        if (!part) return reply(res, 404, { error: 'not found' })
        part.part.change(body)
      }
    }
    return reply(res, 200, { ok: true })
  }

  await new Promise((resolve, reject) => {
    http.once('error', reject)
    http.listen(port, HOST, resolve)
  })
  const actualPort = http.address().port

  return {
    url: `http://${HOST}:${actualPort}`,
    port: actualPort,
    /** "127.0.0.1:PORT" of the HTTPS label host, or null without one. */
    labelHost: labelHost?.host ?? null,
    issueToken,
    ...control,
    async close() {
      control.reset()
      control.endConnections()
      await new Promise((resolve) => io.close(() => resolve()))
      await labelHost?.close()
    },
  }
}

function reply(res, status, body) {
  const headers = { ...CORS, 'cache-control': 'no-store' }
  if (body === undefined) {
    res.writeHead(status, headers)
    res.end()
    return
  }
  res.writeHead(status, {
    ...headers,
    'content-type': 'application/json; charset=utf-8',
  })
  res.end(JSON.stringify(body))
}

function replyText(res, status, text, contentType = 'text/plain; charset=utf-8') {
  res.writeHead(status, {
    ...CORS,
    'cache-control': 'no-store',
    'content-type': contentType,
  })
  res.end(text)
}

async function readJson(req) {
  let size = 0
  const chunks = []
  for await (const chunk of req) {
    size += chunk.length
    if (size > MAX_BODY) throw new Error('body too large')
    chunks.push(chunk)
  }
  if (!size) return {}
  const value = JSON.parse(Buffer.concat(chunks).toString('utf8'))
  return value !== null && typeof value === 'object' ? value : {}
}
