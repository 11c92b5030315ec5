import { createRouter, createWebHashHistory, type RouteRecordRaw } from 'vue-router'
import { ADMIN_SCREENS, type AdminScreenName } from '../app/admin/adminArea'
import { hasSavedAccounts } from '../app/accounts/savedAccounts'
import { useAuthStore } from '../app/auth/authStore'
import { useFrameStore } from '../app/frame/frameStore'
import { rootTarget } from '../app/frame/rootGuard'
import { finishesRestored } from '../app/queue/restoration'

const notAvailable = () => import('./placeholder/NotAvailable.vue')

const adminScreens = {
  AdminSettings: () => import('./admin/AdminSettings.vue'),
  RolesEmployees: () => import('./admin/RolesEmployees.vue'),
  RolesSettings: () => import('./admin/RolesSettings.vue'),
  ScenarioSettings: () => import('./admin/ScenarioSettings.vue'),
  Reports: () => import('./reports/ReportsView.vue'),
  Timesheet: () => import('./reports/TimesheetView.vue'),
  AccountSettings: () => import('./admin/AccountSettings.vue'),
  AccountDocuments: () => import('./admin/AccountDocuments.vue'),
  AccountGeneral: () => import('./admin/AccountGeneral.vue'),
  AccountDevices: () => import('./admin/AccountDevices.vue'),
} satisfies Record<AdminScreenName, unknown>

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
  { path: '/device-auth', name: 'DeviceAuth', component: () => import('./signin/DeviceAuth.vue') },
  { path: '/quick-login', name: 'QuickLogin', component: () => import('./signin/QuickLogin.vue') },
  { path: '/create-pin', name: 'CreatePin', component: () => import('./signin/CreatePin.vue') },
  { path: '/worker-auth', name: 'WorkerAuth', component: () => import('./signin/WorkerAuth.vue') },
  { path: '/menu', name: 'Menu', component: () => import('./menu/MenuView.vue') },
  { path: '/settings', name: 'Settings', component: () => import('./settings/SettingsView.vue') },
  {
    path: '/settings/changelog',
    name: 'ChangelogView',
    component: () => import('./changelog/ChangelogView.vue'),
  },
  { path: '/contact', name: 'Contact', component: () => import('./contact/ContactView.vue') },
  // A document finished before a crash is shown, and opened, as finished only
  // once the kept finishes are back; until then it would look like work.
  {
    path: '/documents/:id',
    name: 'DocumentWork',
    component: () => import('./workplace/DocumentWork.vue'),
    beforeEnter: () => finishesRestored(),
  },
  {
    path: '/documents',
    name: 'DocumentList',
    component: () => import('./documents/DocumentList.vue'),
    beforeEnter: () => finishesRestored(),
  },
  {
    path: '/help/status-model',
    name: 'StatusModelHelp',
    component: () => import('./documents/StatusModelHelp.vue'),
  },
  {
    path: '/help/print-setup',
    name: 'PrintSetupHelp',
    component: () => import('./help/PrintSetupHelp.vue'),
  },
  { path: '/send-queue', name: 'SendQueue', component: () => import('./queue/SendQueue.vue') },
  { path: '/sign-log', name: 'SignLog', component: () => import('./marking/SignLog.vue') },
  {
    path: '/settings/product-groups',
    name: 'ProductGroups',
    component: () => import('./marking/ProductGroups.vue'),
  },
  {
    path: '/settings/connect-moysklad',
    name: 'ConnectMoysklad',
    component: () => import('./admin/ConnectMoysklad.vue'),
  },
  {
    // The administration area. Its frame shows anyone but the administrator the
    // refusal instead of the screen, so no screen of the area can ask the
    // service anything for someone else.
    path: '/settings/admin',
    component: () => import('./admin/AdminPage.vue'),
    children: ADMIN_SCREENS.map(({ route, name, ...frame }) => ({
      path: route,
      name,
      component: adminScreens[name],
      meta: { adminFrame: frame },
    })),
  },
  {
    path: '/marketplaces',
    name: 'Marketplaces',
    component: () => import('./marketplaces/MarketplacesView.vue'),
  },
  {
    path: '/marketplaces/ozon',
    name: 'OzonShipments',
    component: () => import('./marketplaces/OzonShipments.vue'),
  },
  {
    path: '/settings/account/marketplaces',
    name: 'AccountMarketplaces',
    component: () => import('./marketplaces/AccountMarketplaces.vue'),
  },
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
