// What the demo says where it cannot do what the real program does: these
// need the service, a real Ozon shop or a real account, and the demo has none.
export const DEMO_NO_OZON_LABEL =
  'В демо-режиме этикетки Ozon не запрашиваются: их выдает Ozon для настоящего заказа подключенного магазина.'
export const DEMO_NO_MARKING_SETTINGS =
  'В демо-режиме вывод кодов из оборота не настраивается: его настройки присылает сервер, а демо с сервером не связано.'
export const DEMO_NO_PRINT_POINT =
  'В демо-режиме принтер не регистрируется: регистрация идет через сервер, а демо с сервером не связано.'
export const DEMO_NO_REPORT_FILE =
  'В демо-режиме файл отчета не выгружается: его готовит сервер по данным аккаунта. Таблица на экране — образец.'
export const DEMO_NO_PRINTER_REGISTRY =
  'В демо-режиме список принтеров МоегоСклада не запрашивается: его хранит сервер, а демо с сервером не связано.'
export const DEMO_NO_LOCK =
  'В демо-режиме блокировки нет: в демо один пользователь и нет сохраненных аккаунтов, поэтому приложение вернулось в меню. Выйти из демо — кнопка «Выйти».'
