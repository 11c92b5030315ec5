import { createRouter, createWebHashHistory, type RouteRecordRaw } from 'vue-router'
import { ADMIN_SCREENS, type AdminFrame, type AdminScreenName } from './admin/adminArea'
import { hasSavedAccounts } from './accounts/savedAccounts'
import { useAuthStore } from './auth/authStore'
import { useFrameStore } from './frame/frameStore'
import { rootTarget } from './frame/rootGuard'

const notAvailable = () => import('../views/placeholder/NotAvailable.vue')

const adminScreens = {
  AdminSettings: () => import('../views/admin/AdminSettings.vue'),
  RolesEmployees: () => import('../views/admin/RolesEmployees.vue'),
  RolesSettings: () => import('../views/admin/RolesSettings.vue'),
  ScenarioSettings: () => import('../views/admin/ScenarioSettings.vue'),
  Reports: () => import('../views/reports/ReportsView.vue'),
  Timesheet: () => import('../views/reports/TimesheetView.vue'),
  AccountSettings: () => import('../views/admin/AccountSettings.vue'),
  AccountDocuments: () => import('../views/admin/AccountDocuments.vue'),
  AccountGeneral: () => import('../views/admin/AccountGeneral.vue'),
  AccountDevices: () => import('../views/admin/AccountDevices.vue'),
} satisfies Record<AdminScreenName, unknown>

declare module 'vue-router' {
  interface RouteMeta {
    adminFrame?: AdminFrame
  }
}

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
  {
    path: '/help/print-setup',
    name: 'PrintSetupHelp',
    component: () => import('../views/help/PrintSetupHelp.vue'),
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
    // The administration area. Its frame shows anyone but the administrator the
    // refusal instead of the screen, so no screen of the area can ask the
    // service anything for someone else.
    path: '/settings/admin',
    component: () => import('../views/admin/AdminPage.vue'),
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
    component: () => import('../views/marketplaces/MarketplacesView.vue'),
  },
  {
    path: '/marketplaces/ozon',
    name: 'OzonShipments',
    component: () => import('../views/marketplaces/OzonShipments.vue'),
  },
  {
    path: '/settings/account/marketplaces',
    name: 'AccountMarketplaces',
    component: () => import('../views/marketplaces/AccountMarketplaces.vue'),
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
