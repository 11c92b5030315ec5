// @vitest-environment node
// Print points and the service's print jobs against the stand-in service
// over real Socket.IO, with the host's bridge stood in for.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { memoryFiles } from '../../test-support/hostFakes'
import { connectTo, roundTrip, standInForFile, waitFor } from '../../test-support/standIn'
import { fakeHostForEachTest } from '../../test-support/fakeHost'
import { useSettingsStore } from '../settings/settingsStore'
import { type Posted } from '../../test-support/fakeShell'
import {
  fetchRegistry,
  forgetCurrentPrinter,
  forgetRegistryPrinter,
  listenPrintCommands,
  refreshRegisteredFormat,
  registerCurrentPrinter,
  stopPrintCommands,
} from './printCommands'
import { publishPrinters } from './printPointRequests'
import { readJournal } from './printJobJournal'
import { SmallStorage } from '../../test-support/smallStorage'
import { appendSignLog, readSignLog, unsavedSignLogCount } from '../marking/signLog'

const deployment = vi.hoisted(() => ({
  serviceUrl: '',
  webHost: '',
  fileHost: 'files.varnoket.ru',
  labelHost: 'cdn1.ozone.ru',
}))
vi.mock('../config', async (importOriginal) => ({ ...(await importOriginal<object>()), deployment }))
vi.mock('../shell/store', async () => (await import('../../test-support/hostFakes')).fakeShellStore)

const PDF = Buffer.from('%PDF-1.4 label')
const LINK = 'https://files.varnoket.ru/labels/1.pdf'

/** What the stood-in shell's HTTP client answers, by URL. */
let files: Map<string, { status: number; body: Buffer }>
/** Held while set: print_bytes waits for it. */
let printGate: Promise<void> | null
let printRefusal: string | null
let printersRefusal: string | null
/** The URL of each download the bridge was asked for, by its request id. */
const rids = new Map<number, string>()

async function bridge(m: Posted): Promise<unknown> {
  switch (m.cmd) {
    case 'plugin:os|hostname':
      return 'склад-1'
    case 'plugin:http|fetch':
      rids.set(rids.size + 1, String(m.args.url))
      return rids.size
    case 'plugin:http|fetch_send':
      return { status: files.get(rids.get(Number(m.args.rid))!)?.status ?? 404 }
    case 'plugin:http|fetch_read_body':
      return {
        __varnoketBytes: (files.get(rids.get(Number(m.args.rid))!)?.body ?? Buffer.from('')).toString(
          'base64',
        ),
      }
    case 'print_bytes':
      await printGate
      if (printRefusal) throw new Error(printRefusal)
      return null
    case 'get_printers':
      if (printersRefusal) throw new Error(printersRefusal)
      return [{ name: 'Zebra', displayName: 'Zebra', isDefault: false, isOnline: true }]
    default:
      return null
  }
}

const prints = () => posted.filter((m) => m.cmd === 'print_bytes')
const sent = (name: string) => service.received().filter((m) => m.c === name)
const resultsOf = (jobId: string) => sent('printLabel.result').filter((m) => m.p.jobId === jobId)
const stagesOf = (jobId: string) =>
  sent('printLabel.progress')
    .filter((m) => m.p.jobId === jobId)
    .map((m) => m.p.stage)

async function pushJob(p: Record<string, unknown>, name = 'printLabel.push'): Promise<void> {
  service.push(name, p)
  await roundTrip(service)
}

function storedPrintSettings(): Record<string, unknown> {
  return (memoryFiles.get('.settings.dat')?.get('work') as { print: Record<string, unknown> }).print
}

const service = await standInForFile()
beforeAll(async () => {
  deployment.serviceUrl = service.url
  deployment.webHost = service.url
})
const posted = fakeHostForEachTest(bridge)
beforeEach(async () => {
  rids.clear()
  files = new Map([[LINK, { status: 200, body: PDF }]])
  printGate = null
  printRefusal = null
  printersRefusal = null
  await connectTo(service)
})
afterEach(() => stopPrintCommands())

describe('print points', () => {
  beforeEach(() => {
    useSettingsStore().print.printerName = 'Zebra'
  })

  it('registers the chosen printer with a cut comment and keeps the answer in the settings', async () => {
    expect(await registerCurrentPrinter(`  ${'у Иры на упаковке '.repeat(4)}`)).toBeNull()
    const [registration] = sent('printerRegister')
    expect(registration!.p).toMatchObject({
      name: 'Zebra',
      format: { widthMm: 58, heightMm: 40, rotate: 0 },
      deviceName: 'склад-1',
      purpose: 'auto',
    })
    expect(String(registration!.p.comment)).toHaveLength(60)
    expect(registration!.p.deviceId).toMatch(/^[0-9a-f-]{36}$/)
    const registered = { printerId: 'pp-1', name: 'Zebra', comment: 'у Иры на упаковке '.repeat(4).trim() }
    expect(useSettingsStore().print.registered).toEqual(registered)
    expect(storedPrintSettings().registered).toEqual(registered)
    expect(await fetchRegistry()).toMatchObject({
      printers: [{ printerId: 'pp-1', name: 'Zebra' }],
      error: null,
    })
  })

  it('reports the limit of two printers a workplace', async () => {
    const settings = useSettingsStore()
    for (const name of ['Zebra', 'Godex']) {
      settings.print.printerName = name
      expect(await registerCurrentPrinter('склад')).toBeNull()
    }
    settings.print.printerName = 'Office'
    expect(await registerCurrentPrinter('склад')).toBe(
      'На одном рабочем месте — два принтера. Чтобы добавить этот, уберите один из прежних.',
    )
    expect(settings.print.registered?.name).toBe('Godex')
  })

  it('renews with the registered name under the system default and keeps it when the answer has no id', async () => {
    const settings = useSettingsStore()
    expect(await registerCurrentPrinter('склад')).toBeNull()
    settings.print.printerName = null
    settings.print.widthMm = 100
    await refreshRegisteredFormat()
    expect(sent('printerRegister').at(-1)!.p).toMatchObject({ name: 'Zebra', format: { widthMm: 100 } })
    expect(settings.print.registered).toEqual({ printerId: 'pp-1', name: 'Zebra', comment: 'склад' })

    service.script('printerRegister', [{ payload: { error: 'busy' } }])
    settings.print.printerName = 'Godex'
    await refreshRegisteredFormat()
    expect(settings.print.registered).toEqual({ printerId: 'pp-1', name: 'Zebra', comment: 'склад' })
  })

  it('clears this workplace on "not found" for its own entry, never for another', async () => {
    const settings = useSettingsStore()
    settings.print.registered = { printerId: 'pp-7', name: 'Zebra', comment: '' }
    expect(await forgetRegistryPrinter('pp-8')).toBe('Этой записи в кабинете уже нет — список обновлен.')
    expect(settings.print.registered?.printerId).toBe('pp-7')
    expect(await forgetCurrentPrinter()).toBe('Этой записи в кабинете уже нет — список обновлен.')
    expect(settings.print.registered).toBeNull()
    expect(storedPrintSettings().registered).toBeNull()
    expect(await forgetCurrentPrinter()).toBeNull()
  })

  it('turns a registry refusal into its text', async () => {
    service.script('printerList', [{ payload: { error: 'unsupported' } }])
    expect(await fetchRegistry()).toEqual({
      printers: null,
      error: 'Сервер пока не отдает список принтеров — эта часть еще делается на стороне бэкенда.',
    })
  })

  it('reports the host printers, and an empty list when the host cannot list them', async () => {
    await publishPrinters()
    printersRefusal = 'lpstat недоступен'
    await publishPrinters()
    await roundTrip(service)
    expect(sent('reportPrinters').map((m) => m.p.printers)).toEqual([
      [{ name: 'Zebra', displayName: 'Zebra', isDefault: false, isOnline: true }],
      [],
    ])
  })
})

describe('service print jobs', () => {
  beforeEach(async () => {
    const settings = useSettingsStore()
    settings.print.registered = { printerId: 'pp-1', name: 'Zebra', comment: 'склад' }
    settings.print.fitMode = 'fill'
    listenPrintCommands()
    // The renewal at connection time registers pp-1 at the stand-in.
    await waitFor(() => sent('printerRegister').length === 1, 'renewal')
  })

  it('prints a pushed job and tells the service each stage and the outcome', async () => {
    await pushJob({ jobId: 'j1', printerId: 'pp-1', documentId: 'd1', labelUrl: ` ${LINK} `, copies: 2.7 })
    await waitFor(() => resultsOf('j1').length === 1, 'result')
    expect(stagesOf('j1')).toEqual(['accepted', 'downloaded', 'spooled'])
    expect(sent('printLabel.progress')[0]!.p).toEqual({
      jobId: 'j1',
      printerId: 'pp-1',
      documentId: 'd1',
      stage: 'accepted',
      note: 'Команда получена рабочим местом',
    })
    expect(resultsOf('j1')[0]!.p).toEqual({
      jobId: 'j1',
      printerId: 'pp-1',
      documentId: 'd1',
      ok: true,
      error: null,
      errorCode: null,
    })
    expect(prints()).toHaveLength(1)
    expect(prints()[0]!.args).toEqual({
      data: [...PDF],
      printerName: 'Zebra',
      format: { widthMm: 58, heightMm: 40, rotation: 0, fitMode: 'fill', offsetXMm: 0, offsetYMm: 0 },
      copies: 2,
    })
    expect(readJournal().j1).toMatchObject({ ok: true, error: null })
    await waitFor(() => storedPrintSettings()?.labelsPrinted === true, 'labelsPrinted saved')
  })

  it('prints a job pushed again while it runs, and after it ended, once', async () => {
    let release: () => void = () => {}
    printGate = new Promise((resolve) => (release = resolve))
    await pushJob({ jobId: 'j2', printerId: 'pp-1', labelUrl: LINK })
    await waitFor(() => stagesOf('j2').includes('spooled'), 'spooled')
    await pushJob({ jobId: 'j2', printerId: 'pp-1', labelUrl: LINK }, 'printLabel')
    expect(resultsOf('j2')).toHaveLength(0)
    release()
    await waitFor(() => resultsOf('j2').length === 2, 'both results')
    await pushJob({ jobId: ' j2 ', printerId: 'pp-9', labelUrl: LINK })
    await waitFor(() => resultsOf('j2').length === 3, 'the journal answer')
    expect(prints()).toHaveLength(1)
    expect(resultsOf('j2').map((m) => [m.p.ok, m.p.error, m.p.errorCode])).toEqual([
      [true, null, null],
      [true, null, null],
      [true, null, null],
    ])
    expect(stagesOf('j2')).toEqual(['accepted', 'downloaded', 'spooled'])
  })

  it.each<[string, Record<string, unknown>, () => void, string, string, string[]]>([
    [
      'a 404 link',
      { labelUrl: 'https://files.varnoket.ru/labels/missing.pdf' },
      () => {},
      'download-failed',
      'Не удалось скачать этикетку: сервер ответил 404',
      ['accepted'],
    ],
    [
      'an empty answer',
      {},
      () => files.set(LINK, { status: 200, body: Buffer.from('') }),
      'download-failed',
      'Этикетка пришла пустой',
      ['accepted'],
    ],
    [
      'a page that is not a PDF',
      {},
      () => (printRefusal = 'Это не PDF — возможно, ссылка ведёт на страницу с ошибкой'),
      'print-failed',
      'Это не PDF — возможно, ссылка ведёт на страницу с ошибкой',
      ['accepted', 'downloaded', 'spooled'],
    ],
    [
      'a relative link on a web host without https',
      { labelUrl: '/labels/1.pdf' },
      () => {},
      'no-url',
      'Ссылка на этикетку пришла с непонятной схемой (/labels/1.pdf) — печатать по такой нельзя, передайте в поддержку',
      ['accepted'],
    ],
    [
      'another print point',
      { printerId: 'pp-2' },
      () => {},
      'other-printer',
      'Задание адресовано принтеру pp-2, а на этом рабочем месте зарегистрирован pp-1 («Zebra»). Печатать не стали.',
      [],
    ],
  ])(
    'ends %s in one failed result and a journal entry',
    async (_what, change, arrange, code, error, stages) => {
      arrange()
      await pushJob({ jobId: 'j3', printerId: 'pp-1', documentId: 'd3', labelUrl: LINK, ...change })
      await waitFor(() => resultsOf('j3').length === 1, 'result')
      expect(resultsOf('j3')[0]!.p).toMatchObject({ ok: false, error, errorCode: code })
      expect(stagesOf('j3')).toEqual(stages)
      expect(readJournal().j3).toMatchObject({ ok: false, error })
      expect(useSettingsStore().print.labelsPrinted).toBe(false)
    },
  )

  it('refuses a job without a number and journals nothing', async () => {
    await pushJob({ jobId: '  ', labelUrl: LINK })
    await waitFor(() => resultsOf('').length === 1, 'result')
    expect(resultsOf('')[0]!.p).toMatchObject({ ok: false, errorCode: 'no-job-id' })
    expect(readJournal()).toEqual({})
    expect(prints()).toHaveLength(0)
  })

  it('keeps a full store from pushes with huge job numbers: twice-pushed jobs print once, every signature is kept', async () => {
    const storage = new SmallStorage(5 * 1024 * 1024)
    vi.stubGlobal('localStorage', storage)
    const huge = Array.from({ length: 18 }, (_, i) => `${i}-`.padEnd(450_000, '7'))
    for (const jobId of huge) await pushJob({ jobId, printerId: 'pp-1', labelUrl: LINK })
    await waitFor(() => sent('printLabel.result').length === 18, 'the refusals')
    expect(new Set(sent('printLabel.result').map((m) => m.p.errorCode))).toEqual(new Set(['no-job-id']))
    expect(readJournal()).toEqual({})
    for (const jobId of ['a1', 'a2', 'a3']) {
      await pushJob({ jobId, printerId: 'pp-1', labelUrl: LINK })
      await waitFor(() => resultsOf(jobId).length === 1, 'the first result')
      await pushJob({ jobId, printerId: 'pp-1', labelUrl: LINK })
      await waitFor(() => resultsOf(jobId).length === 2, 'the repeated result')
    }
    expect(prints()).toHaveLength(3)
    for (let i = 0; i < 30; i++) appendSignLog('auth', `thumb-${i}`)
    expect(unsavedSignLogCount()).toBe(0)
    expect(JSON.parse(storage.getItem('vn_sign_log')!)).toHaveLength(30)
    expect(readSignLog().map((e) => e.thumbprint)).toEqual(
      Array.from({ length: 30 }, (_, i) => `thumb-${29 - i}`),
    )
  })

  it('stops listening when the connection goes down', async () => {
    stopPrintCommands()
    await pushJob({ jobId: 'j4', labelUrl: LINK })
    expect(resultsOf('j4')).toHaveLength(0)
  })
})
