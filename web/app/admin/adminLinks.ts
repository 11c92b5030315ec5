// The entries of the administration menu and of the account settings menu.

export interface AdminLink {
  id: string
  title: string
  path: string
  desc: string
  query?: Record<string, string>
}

const ADMIN_LINKS: readonly AdminLink[] = [
  {
    id: 'account',
    title: 'Настройки аккаунта',
    path: '/settings/account',
    desc: 'Правила проверки документов, поиск по номенклатуре, исключения',
  },
  {
    id: 'employees',
    title: 'Сотрудники и роли',
    path: '/settings/employees',
    desc: 'Кто собирает, а кто проверяет',
  },
  {
    id: 'control',
    title: 'Настройки контроля',
    path: '/settings/control',
    desc: 'Причины недобора, старт сборки, число коробок',
  },
  {
    id: 'scenarios',
    title: 'Сценарии',
    path: '/settings/scenarios',
    desc: 'Что сделать в МоемСкладе после проверки',
  },
  {
    id: 'reports',
    title: 'Отчеты',
    path: '/settings/reports',
    desc: 'Кто и сколько собрал и проверил за период',
  },
  {
    id: 'timesheet',
    title: 'Табель',
    path: '/settings/timesheet',
    desc: 'Смены и часы сотрудников, правка смены',
  },
]

/** Only an administrator gets links. */
export function adminLinks(isAdmin: boolean): AdminLink[] {
  return isAdmin ? [...ADMIN_LINKS] : []
}

export interface AccountLink {
  path: string
  title: string
  desc: string
  needsMoysklad: boolean
}

export const accountLinks: readonly AccountLink[] = [
  {
    path: '/settings/account/documents',
    title: 'Документы',
    desc: 'Правила проверки по типам документов: статусы, поля, режимы',
    needsMoysklad: true,
  },
  {
    path: '/settings/account/general',
    title: 'Общие настройки',
    desc: 'Процесс проверки, поиск по номенклатуре, фотографии, исключения',
    needsMoysklad: false,
  },
  {
    path: '/settings/account/devices',
    title: 'Устройства',
    desc: 'Где сотрудники вошли в приложение, код активации для нового устройства, отзыв доступа',
    needsMoysklad: false,
  },
  {
    path: '/settings/account/marketplaces',
    title: 'Маркетплейсы',
    desc: 'Магазины Ozon и заявка на подключение других площадок',
    needsMoysklad: false,
  },
]

/** The warning an entry carries while the account works without the inventory system. */
export function needsMoyskladNote(link: AccountLink, moysklad: boolean): string {
  return link.needsMoysklad && !moysklad ? 'Нужен МойСклад' : ''
}
