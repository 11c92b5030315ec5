// The assortment section's line when the service has switched the search off.
export const SEARCH_OFF_TEXT =
  'Поиск по номенклатуре для этого аккаунта выключен. Включает его администратор: «Администратор → Настройки аккаунта → Общие настройки».'
