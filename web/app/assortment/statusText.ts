// The status line of the assortment copy in the settings.

export interface AssortmentStatus {
  count: number
  lastSyncAt: number | null
  syncing: boolean
  waitingSec: number | null
  error: string | null
  bytes: number
}

const MIB = 1048576
const grouping = new Intl.NumberFormat('ru-RU', { useGrouping: true, maximumFractionDigits: 0 })
const oneDecimal = new Intl.NumberFormat('ru-RU', { minimumFractionDigits: 1, maximumFractionDigits: 1 })

function grouped(n: number): string {
  return grouping.format(n)
}

export function sizeText(bytes: number): string {
  if (bytes <= 0) return '0 МБ'
  const mib = bytes / MIB
  if (mib < 0.1) return 'меньше 0,1 МБ'
  if (mib < 10) return `около ${oneDecimal.format(mib)} МБ`
  return `около ${Math.round(mib)} МБ`
}

export function ageText(lastSyncAt: number | null, now: number): string {
  if (lastSyncAt === null) return 'время неизвестно'
  const minutes = Math.round((now - lastSyncAt) / 60000)
  if (minutes < 1) return 'только что'
  if (minutes < 60) return `${minutes} мин назад`
  const hours = Math.round(minutes / 60)
  if (hours < 24) return `${hours} ч назад`
  const days = Math.round(hours / 24)
  return days === 1 ? 'вчера' : `${days} дн назад`
}

export function statusLine(status: AssortmentStatus, now: number): string {
  const count = grouped(status.count)
  if (status.syncing && status.waitingSec !== null) {
    const wait = status.waitingSec < 90 ? 'меньше минуты' : `${Math.ceil(status.waitingSec / 60)} мин`
    return `Справочник загружается, ждем очереди — еще ${wait}`
  }
  if (status.syncing) {
    return status.count > 0 ? `Обновляем справочник, пока в нем ${count} товаров` : 'Загружаем справочник…'
  }
  if (status.error !== null) {
    return status.count > 0
      ? `Обновить не удалось: ${status.error}. Работаем по прежней копии, в ней ${count} товаров`
      : `Справочник не загружен: ${status.error}`
  }
  if (status.count === 0) return 'Справочник еще не загружен — нажмите «Обновить справочник»'
  const size = status.bytes > 0 ? `, ${sizeText(status.bytes)}` : ''
  return `${count} товаров${size}, обновлен ${ageText(status.lastSyncAt, now)}`
}
