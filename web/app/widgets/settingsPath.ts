// The path line of a screen opened from the settings.

export function settingsPath(sectionTitle?: string | null): string {
  const title = sectionTitle?.trim()
  return title ? `Настройки › ${title}` : 'Настройки'
}
