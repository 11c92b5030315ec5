// The print setup help: which system the computer runs and the texts that
// name that system's own places.

export type HelpOs = 'windows' | 'macos' | 'linux'

export interface PrintHelpTexts {
  osName: string
  printersPlace: string
  systemTestPrint: string
  densityPlace: string
  hasOwnEngine: boolean
}

export const LOCAL_CUPS_ADDRESS = 'http://localhost:631'

export function helpOsOf(userAgent: string): HelpOs {
  const ua = userAgent.toLowerCase()
  if (ua.includes('windows')) return 'windows'
  if (ua.includes('macintosh') || ua.includes('mac os')) return 'macos'
  return 'linux'
}

export const printHelpTexts: Readonly<Record<HelpOs, PrintHelpTexts>> = {
  windows: {
    osName: 'Windows',
    printersPlace:
      '«Параметры → Bluetooth и устройства → Принтеры и сканеры» (или «Устройства и принтеры» в панели управления)',
    systemTestPrint: 'откройте свойства принтера в «Принтерах и сканерах» и нажмите «Пробная печать»',
    densityPlace: 'свойства принтера в «Принтерах и сканерах» → «Параметры печати»',
    hasOwnEngine: true,
  },
  macos: {
    osName: 'macOS',
    printersPlace: '«Системные настройки → Принтеры и сканеры»',
    systemTestPrint:
      'откройте «Принтеры и сканеры», выберите принтер и напечатайте пробную страницу из его настроек',
    densityPlace: 'настройки принтера в диалоге печати — раздел с параметрами печати драйвера',
    hasOwnEngine: false,
  },
  linux: {
    osName: 'Linux',
    printersPlace: `настройки принтеров вашей системы или веб-интерфейс CUPS — ${LOCAL_CUPS_ADDRESS}`,
    // Commands, not the CUPS web pages' buttons: those are named in the system's language.
    systemTestPrint:
      'напечатайте пробную страницу командой «lp -d ИМЯ_ПРИНТЕРА /usr/share/cups/data/testprint»',
    densityPlace:
      'параметры принтера (их перечислит команда «lpoptions -p ИМЯ_ПРИНТЕРА -l», а изменит «lpoptions -p ИМЯ_ПРИНТЕРА -o ПАРАМЕТР=ЗНАЧЕНИЕ»)',
    hasOwnEngine: false,
  },
}

export function engineNote(texts: PrintHelpTexts): string {
  return texts.hasOwnEngine
    ? 'Приложение печатает этикетки само — ставить дополнительные программы не нужно.'
    : 'Этикетки печатает системный печатник (CUPS) — ставить дополнительные программы не нужно.'
}
