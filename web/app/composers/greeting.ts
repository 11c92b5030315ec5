// The welcome line of the start menu.

export function greetingText(hour: number, workerName: string | null | undefined): string {
  const part = hour < 12 ? 'Доброе утро' : hour < 18 ? 'Добрый день' : 'Добрый вечер'
  const first = (workerName ?? '').trim().split(/\s+/)[0] || 'Сборщик'
  return `${part}, ${first}!`
}
