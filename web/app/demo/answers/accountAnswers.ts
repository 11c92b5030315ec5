// Demo answers of the administration: employees and their roles, document
// rules, account options, the barcode cache, reference data, devices and
// the marking settings.
import { readRoles } from '../../documents/roles'
import { useDemoStore } from '../demoStore'
import { text, type AnswerTable, type Reply, wireCopy } from './answerTable'

export const DEMO_PIN = '5063-1957'
export const DEMO_PIN_SECONDS = 300

function sessions(now: number): Reply[] {
  return useDemoStore().demoDevices.map((d) => ({
    jti: d.jti,
    userId: d.userId,
    name: d.name,
    createdAt: Math.floor(now / 1000) - d.ageSeconds,
    printers: Array.from({ length: d.printers }, (_, i) => ({ name: `Принтер ${i + 1}` })),
    crypto: { granted: d.signing },
  }))
}

function setEmployeeRoles(payload: Reply): Reply {
  const demo = useDemoStore()
  const roles = readRoles(payload.roles)
  const employee = demo.demoEmployees.find(
    (e) =>
      e.id === text(payload.employeeId) || (text(payload.phone) !== '' && e.phone === text(payload.phone)),
  )
  if (employee) employee.roles = roles
  return { roles }
}

function saveOptions(payload: Reply): Reply {
  const options = useDemoStore().demoAccountOptions
  Object.assign(options, payload)
  if (payload.assortmentSearch === false) options.assortmentNightly = false
  return wireCopy({ ...options })
}

export const accountAnswers: AnswerTable = {
  employeeList: () => ({ items: wireCopy(useDemoStore().demoEmployees) }),
  employeeRoleSet: setEmployeeRoles,
  appSettingsGet: () => {
    const demo = useDemoStore()
    return { settings: wireCopy(demo.demoAppSettings), msConnected: demo.demoMsConnected }
  },
  appSettingsSave: (payload) => {
    const demo = useDemoStore()
    demo.demoAppSettings = wireCopy((payload.settings ?? {}) as Record<string, unknown>)
    return { settings: wireCopy(demo.demoAppSettings), msConnected: demo.demoMsConnected }
  },
  accountOptionsGet: () => wireCopy({ ...useDemoStore().demoAccountOptions }),
  accountOptionsSave: saveOptions,
  getBarcodeCacheInfo: () => ({ clearedAt: useDemoStore().demoCacheClearedAt }),
  clearBarcodeCache: () => {
    const demo = useDemoStore()
    demo.demoCacheClearedAt = new Date().toISOString()
    return { clearedAt: demo.demoCacheClearedAt }
  },
  msReferenceGet: () => useDemoStore().demoReference(),
  tsdSessionList: () => ({ items: sessions(Date.now()) }),
  tsdRevokeSession: (payload) => {
    useDemoStore().revokeDemoDevice(text(payload.jti))
    return {}
  },
  tsdEmployeeList: () => ({ items: wireCopy(useDemoStore().demoTsdEmployees) }),
  tsdGeneratePin: (payload) => ({
    pin: DEMO_PIN,
    expiresIn: DEMO_PIN_SECONDS,
    employeeId: text(payload.employeeId),
  }),
  czSettingsGet: () => wireCopy({ ...useDemoStore().demoCz }),
  czSettingsSave: (payload) => {
    const demo = useDemoStore()
    demo.demoCz = {
      writeOff: payload.writeOff === true,
      checkMarks: payload.checkMarks === true,
      organizationInn: text(payload.inn).trim(),
      thumbprint: text(payload.thumbprint).trim(),
    }
    return wireCopy({ ...demo.demoCz })
  },
}
