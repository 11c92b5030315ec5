import { createRouter, createWebHashHistory, type RouteRecordRaw } from 'vue-router'
import { hasSavedAccounts } from './accounts/savedAccounts'
import { useAuthStore } from './auth/authStore'
import { useFrameStore } from './frame/frameStore'
import { rootTarget } from './frame/rootGuard'

const notAvailable = () => import('../views/placeholder/NotAvailable.vue')

// Screens that later parts of the application bring; until then each opens
// the "not available yet" placeholder.
const pending: [path: string, name: string][] = [
  ['/marketplaces', 'Marketplaces'],
  ['/marketplaces/ozon', 'OzonShipments'],
  ['/settings/admin', 'AdminSettings'],
  ['/settings/employees', 'RolesEmployees'],
  ['/settings/control', 'RolesSettings'],
  ['/settings/scenarios', 'ScenarioSettings'],
  ['/settings/account/marketplaces', 'AccountMarketplaces'],
  ['/settings/account', 'AccountSettings'],
  ['/settings/account/documents', 'AccountDocuments'],
  ['/settings/account/general', 'AccountGeneral'],
  ['/settings/reports', 'Reports'],
  ['/settings/timesheet', 'Timesheet'],
  ['/help/status-model', 'StatusModelHelp'],
  ['/help/print-setup', 'PrintSetupHelp'],
]

const routes: RouteRecordRaw[] = [
  {
    path: '/',
    // The guard always sends the navigation on; the component is never shown.
    component: notAvailable,
    beforeEnter: () =>
      rootTarget({
        deviceAuthorized: useAuthStore().isDeviceAuthorized,
        workerAuthorized: useAuthStore().isWorkerAuthorized,
        hasSavedAccounts: hasSavedAccounts(),
      }),
  },
  { path: '/device-auth', name: 'DeviceAuth', component: () => import('../views/signin/DeviceAuth.vue') },
  { path: '/quick-login', name: 'QuickLogin', component: () => import('../views/signin/QuickLogin.vue') },
  { path: '/create-pin', name: 'CreatePin', component: () => import('../views/signin/CreatePin.vue') },
  { path: '/worker-auth', name: 'WorkerAuth', component: () => import('../views/signin/WorkerAuth.vue') },
  { path: '/menu', name: 'Menu', component: () => import('../views/menu/MenuView.vue') },
  { path: '/settings', name: 'Settings', component: () => import('../views/settings/SettingsView.vue') },
  {
    path: '/settings/changelog',
    name: 'ChangelogView',
    component: () => import('../views/changelog/ChangelogView.vue'),
  },
  { path: '/contact', name: 'Contact', component: () => import('../views/contact/ContactView.vue') },
  {
    path: '/documents/:id',
    name: 'DocumentWork',
    component: () => import('../views/workplace/DocumentWork.vue'),
  },
  {
    path: '/documents',
    name: 'DocumentList',
    component: () => import('../views/documents/DocumentList.vue'),
  },
  {
    path: '/help/status-model',
    name: 'StatusModelHelp',
    component: () => import('../views/documents/StatusModelHelp.vue'),
  },
  { path: '/send-queue', name: 'SendQueue', component: () => import('../views/queue/SendQueue.vue') },
  { path: '/sign-log', name: 'SignLog', component: () => import('../views/marking/SignLog.vue') },
  {
    path: '/settings/product-groups',
    name: 'ProductGroups',
    component: () => import('../views/marking/ProductGroups.vue'),
  },
  {
    path: '/settings/connect-moysklad',
    name: 'ConnectMoysklad',
    component: () => import('../views/admin/ConnectMoysklad.vue'),
  },
  {
    path: '/settings/account/devices',
    name: 'AccountDevices',
    component: () => import('../views/admin/AccountDevices.vue'),
  },
  ...pending.map(([path, name]): RouteRecordRaw => ({ path, name, component: notAvailable })),
]

export const router = createRouter({ history: createWebHashHistory(), routes })

router.beforeEach(() => {
  useFrameStore().navPending = true
})
router.afterEach(() => {
  useFrameStore().navPending = false
})
router.onError(() => {
  useFrameStore().navPending = false
})
