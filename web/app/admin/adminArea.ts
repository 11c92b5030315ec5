// The screens of the administration area and what their common frame shows:
// the title, the settings path the screen is opened from, and the refusal that
// anyone but the account's administrator sees instead of the screen.
import { settingsPath } from '../widgets/settingsPath'

export interface AdminFrame {
  title: string
  path: string
  refusal: string
}

// Each administration route carries its frame, which the frame's screen reads.
declare module 'vue-router' {
  interface RouteMeta {
    adminFrame?: AdminFrame
  }
}

const ONLY_ADMIN = 'Этот раздел доступен только администратору аккаунта.'
const ADMIN = 'Этот раздел доступен администратору аккаунта.'
const REPORTS_ADMIN = 'Этот раздел доступен администратору.'

const FROM_SETTINGS = settingsPath()
const FROM_ADMIN = settingsPath('Администратор')
/** The account settings are opened from the administration menu, and their screens from them. */
export const FROM_ACCOUNT = `${FROM_ADMIN} › Настройки аккаунта`

export const ADMIN_SCREENS = [
  {
    route: '/settings/admin',
    name: 'AdminSettings',
    title: 'Администратор',
    path: FROM_SETTINGS,
    refusal: ONLY_ADMIN,
  },
  {
    route: '/settings/employees',
    name: 'RolesEmployees',
    title: 'Сотрудники и роли',
    path: FROM_ADMIN,
    refusal: ADMIN,
  },
  {
    route: '/settings/control',
    name: 'RolesSettings',
    title: 'Настройки контроля',
    path: FROM_ADMIN,
    refusal: ADMIN,
  },
  {
    route: '/settings/scenarios',
    name: 'ScenarioSettings',
    title: 'Сценарии',
    path: FROM_ADMIN,
    refusal: ADMIN,
  },
  {
    route: '/settings/reports',
    name: 'Reports',
    title: 'Выработка',
    path: FROM_ADMIN,
    refusal: REPORTS_ADMIN,
  },
  {
    route: '/settings/timesheet',
    name: 'Timesheet',
    title: 'Табель',
    path: FROM_ADMIN,
    refusal: REPORTS_ADMIN,
  },
  {
    route: '/settings/account',
    name: 'AccountSettings',
    title: 'Настройки аккаунта',
    path: FROM_ADMIN,
    refusal: ONLY_ADMIN,
  },
  {
    route: '/settings/account/documents',
    name: 'AccountDocuments',
    title: 'Документы',
    path: FROM_ACCOUNT,
    refusal: ONLY_ADMIN,
  },
  {
    route: '/settings/account/general',
    name: 'AccountGeneral',
    title: 'Общие настройки',
    path: FROM_ACCOUNT,
    refusal: ONLY_ADMIN,
  },
  {
    route: '/settings/account/devices',
    name: 'AccountDevices',
    title: 'Устройства',
    path: FROM_ACCOUNT,
    refusal: ADMIN,
  },
] as const satisfies readonly (AdminFrame & { route: string; name: string })[]

export type AdminScreenName = (typeof ADMIN_SCREENS)[number]['name']
