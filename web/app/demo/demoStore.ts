// Store "demo": the sample data a demo plays on and what the demo changed
// in it. Memory only; every start rebuilds it from the switches.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { reloadAccountMode, writeAccountMode } from '../documents/accountMode'
import { useDocumentStore } from '../documents/documentStore'
import type { RoleEmployee } from '../documents/employees'
import type { DocumentPosition, StockDocument } from '../documents/records'
import { useRolesStore } from '../documents/rolesStore'
import { markDemoMode } from '../realtime'
import {
  applyDemoStages,
  defaultReportOptions,
  demoControlSettings,
  demoReportOptions,
  demoRoleState,
  type ReportOptions,
} from './demoRoles'
import {
  sampleAccountOptions,
  sampleAppSettings,
  sampleCz,
  sampleDevices,
  sampleEmployees,
  sampleReference,
  sampleTsdEmployees,
  type DemoAccountOptions,
  type DemoCz,
  type DemoDevice,
  type DemoTsdEmployee,
} from './sampleAccount'
import { sampleDocuments, sampleOzonPostings, sampleProducts } from './sampleDocuments'
import type { ShiftCorrection } from './sampleReports'
import { readDemoSwitches, type DemoSwitches } from './switches'

export interface DemoOzonShop {
  clientId: string
  title: string
  enabled: boolean
}

export interface DemoReportLink {
  id: string
  name: string
  report: string
  days: number
  employeeId: string
  format: string
  createdAt: string
  lastBuiltAt: string
  lastError: string
  state: string
}

const MAIN_SHOP: DemoOzonShop = { clientId: '555', title: 'Мой магазин', enabled: true }
const SECOND_SHOP: DemoOzonShop = { clientId: '777', title: 'Второй магазин', enabled: true }

/** The shops whose postings the demo's Ozon screen lists: the account settings list the same ones. */
function sampleShops(switches: DemoSwitches): DemoOzonShop[] {
  const section = switches.ozonSection
  if (section?.refusal === 'no-integration') return []
  const stores = typeof section?.stores === 'number' ? section.stores : 1
  return stores > 1 ? [{ ...MAIN_SHOP }, { ...SECOND_SHOP }] : [{ ...MAIN_SHOP }]
}

function noSwitches(): DemoSwitches {
  return { standalone: null, accountSettings: null, roles: null, ozonSection: null }
}

export const useDemoStore = defineStore('demo', () => {
  const switches = ref<DemoSwitches>(noSwitches())
  const demoDocuments = ref<StockDocument[]>(sampleDocuments())
  const demoProducts = ref<DocumentPosition[]>(sampleProducts())
  const demoEmployees = ref<RoleEmployee[]>(sampleEmployees())
  const demoOzonShops = ref<DemoOzonShop[]>([])
  const standaloneDemo = ref(false)
  const demoDevices = ref<DemoDevice[]>(sampleDevices())
  const demoTsdEmployees = ref<DemoTsdEmployee[]>(sampleTsdEmployees())
  const demoCz = ref<DemoCz>(sampleCz())
  const demoAppSettings = ref<Record<string, unknown>>(sampleAppSettings())
  const demoMsConnected = ref(true)
  const demoAccountOptions = ref<DemoAccountOptions>(sampleAccountOptions())
  const demoCacheClearedAt = ref<string | null>(null)
  const demoShiftCorrections = ref(new Map<string, ShiftCorrection>())
  const demoReportLinks = ref<DemoReportLink[]>([])
  const reportOptions = ref<ReportOptions>(defaultReportOptions())
  /** Postings shipped to Ozon during this demo. */
  const shippedPostings = ref(new Set<string>())

  function applyStandalone(keys: boolean): void {
    standaloneDemo.value = true
    writeAccountMode({ moysklad: false }, false)
    demoOzonShops.value = keys ? [{ ...MAIN_SHOP }] : []
    demoDocuments.value = keys ? sampleOzonPostings() : []
    useDocumentStore().ozonConfigured = keys
  }

  function enable(storage: Pick<Storage, 'getItem'> = globalThis.localStorage): void {
    markDemoMode(true)
    switches.value = readDemoSwitches(storage)
    demoDocuments.value = sampleDocuments()
    demoProducts.value = sampleProducts()
    demoEmployees.value = sampleEmployees()
    demoOzonShops.value = sampleShops(switches.value)
    demoDevices.value = sampleDevices()
    demoTsdEmployees.value = sampleTsdEmployees()
    demoCz.value = sampleCz()
    demoAppSettings.value = sampleAppSettings()
    demoAccountOptions.value = sampleAccountOptions()
    demoCacheClearedAt.value = null
    demoShiftCorrections.value = new Map()
    demoReportLinks.value = []
    shippedPostings.value = new Set()
    demoMsConnected.value = switches.value.accountSettings?.msConnected !== false
    const { standalone, roles } = switches.value
    if (standalone) applyStandalone(standalone.keys === true)
    if (roles) {
      applyDemoStages(demoDocuments.value)
      const rolesStore = useRolesStore()
      rolesStore.state = demoRoleState(roles)
      rolesStore.settings = demoControlSettings(roles)
      reportOptions.value = demoReportOptions(roles)
    }
  }

  function disable(): void {
    markDemoMode(false)
    useRolesStore().reset()
    reportOptions.value = defaultReportOptions()
    demoShiftCorrections.value = new Map()
    demoReportLinks.value = []
    if (standaloneDemo.value) {
      standaloneDemo.value = false
      demoOzonShops.value = []
      demoDocuments.value = sampleDocuments()
      useDocumentStore().ozonConfigured = null
      reloadAccountMode()
    }
  }

  function productsForStage(stage: string): DocumentPosition[] {
    if (stage !== 'collected') return demoProducts.value
    return demoProducts.value.map((p) => {
      const copy: DocumentPosition = { ...p, barcodes: [...p.barcodes], checked: 0, status: 'pending' }
      copy.collectedQuantity = p.required
      if (p.assortmentId === 'a2') {
        copy.collectedQuantity = p.required - 2
        copy.collectorShortfall = { reason: 'нет на складе', comment: '' }
      }
      return copy
    })
  }

  // A standalone demo lists the shop's postings as its documents; an
  // account with the inventory system keeps its sample documents.
  function showPostings(on: boolean): void {
    if (!standaloneDemo.value) return
    demoDocuments.value = on ? sampleOzonPostings() : []
    const documents = useDocumentStore()
    documents.setDocuments([])
    documents.setDocuments(demoDocuments.value)
    documents.ozonConfigured = on
  }

  function saveDemoOzonShop(shop: { clientId: string; title?: string }): void {
    const saved = { clientId: shop.clientId, title: shop.title?.trim() || MAIN_SHOP.title, enabled: true }
    const at = demoOzonShops.value.findIndex((s) => s.clientId === saved.clientId)
    if (at >= 0) demoOzonShops.value.splice(at, 1, saved)
    else demoOzonShops.value.push(saved)
    if (!demoDocuments.value.some((d) => d.source === 'ozon')) showPostings(true)
  }

  function deleteDemoOzonShop(clientId: string): void {
    demoOzonShops.value = demoOzonShops.value.filter((s) => s.clientId !== clientId)
    if (demoOzonShops.value.length === 0) showPostings(false)
  }

  function revokeDemoDevice(id: string): void {
    demoDevices.value = demoDevices.value.filter((d) => d.jti !== id)
  }

  function demoReference(): Record<string, unknown> {
    return sampleReference()
  }

  return {
    switches,
    demoDocuments,
    demoProducts,
    demoEmployees,
    demoOzonShops,
    standaloneDemo,
    demoDevices,
    demoTsdEmployees,
    demoCz,
    demoAppSettings,
    demoMsConnected,
    demoAccountOptions,
    demoCacheClearedAt,
    demoShiftCorrections,
    demoReportLinks,
    reportOptions,
    shippedPostings,
    enable,
    disable,
    productsForStage,
    saveDemoOzonShop,
    deleteDemoOzonShop,
    revokeDemoDevice,
    demoReference,
  }
})
