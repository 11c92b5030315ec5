// The check modes as selects and the explanatory list show them, in this order.
import type { CheckMode } from './checkRules'

export interface CheckModeInfo {
  id: CheckMode
  name: string
  description: string
}

export const checkModes: readonly CheckModeInfo[] = [
  { id: 'soft', name: 'Обычный', description: 'Количество позиции можно ввести вручную.' },
  {
    id: 'strict',
    name: 'Строгий',
    description:
      'Проверка только по штрихкоду или серийному номеру из карточки товара, количество вручную ввести нельзя. Серийные номера должны быть в базе МоегоСклада.',
  },
  {
    id: 'halfstrict',
    name: 'Полустрогий',
    description:
      'Первая единица позиции — только сканом, дальше количество можно ввести вручную. Удобно, когда важно убедиться, что взят верный товар, а не пересчитывать каждую штуку.',
  },
]
