// The choice lists of the settings screen: value and label, in display order.
import type { Chip } from '../widgets/chips'
import type { PhotoSize, ScannerMode, ThemeMode, WorkSettings } from './model'

export const themeChoices: Chip<ThemeMode>[] = [
  { value: 'light', label: '☀️ Светлая' },
  { value: 'dark', label: '🌙 Темная' },
  { value: 'system', label: '⚙️ Авто' },
]

export const scaleChoices: Chip<number>[] = [
  { value: 0.9, label: 'Компакт', note: '90%' },
  { value: 1, label: 'Стандарт', note: '100%' },
  { value: 1.2, label: 'Крупный', note: '120%' },
  { value: 1.4, label: 'Макс', note: '140%' },
]

export const defaultTabChoices: Chip<WorkSettings['defaultTab']>[] = [
  { value: 'list', label: '📋 Список' },
  { value: 'scan', label: '🔍 Сканирование' },
]

export const photoChoices: Chip<PhotoSize>[] = [
  { value: 'off', label: 'Без фото' },
  { value: 'small', label: 'Мелко' },
  { value: 'medium', label: 'Средне' },
  { value: 'large', label: 'Крупно' },
]

export const openDelayChoices: Chip<number>[] = [1, 2, 3, 5].map((n) => ({ value: n, label: `${n} сек ` }))

export const listSizeChoices: Chip<number>[] = [50, 100, 200, 500, 1000].map((n) => ({
  value: n,
  label: String(n),
}))

export const scannerChoices: Chip<ScannerMode>[] = [
  { value: 'camera', label: '📷 Камера устройства', note: 'Встроенная камера телефона или планшета' },
  {
    value: 'wedge',
    label: '📡 Аппаратный сканер',
    note: 'ТСД или сканер по USB/Bluetooth, подключенный как клавиатура',
  },
  { value: 'manual', label: '⌨️ Вручную', note: 'Ввод штрихкода с клавиатуры' },
]

export const captureChoices: Chip<WorkSettings['cameraCaptureMode']>[] = [
  { value: 'auto', label: '⟳ Непрерывно' },
  { value: 'manual', label: '👆 По кнопке' },
]
