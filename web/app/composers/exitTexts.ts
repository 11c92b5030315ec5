// What the menu's exit dialog says: in the demo it leaves the demo, and a
// checker is not called the picker.

export interface ExitTexts {
  title: string
  lines: string[]
}

export function exitTexts(demo: boolean, activeRole: string | null): ExitTexts {
  if (demo)
    return {
      title: 'Выйти из демо-режима?',
      lines: ['Демо-данные и все изменения в них не сохранятся.', 'Вы вернетесь к экрану входа.'],
    }
  const who = activeRole === 'checker' ? 'Текущий контролер' : 'Текущий сборщик'
  return {
    title: 'Завершить смену?',
    lines: [`${who} будет выведен из системы.`, 'Незавершенные операции сохранятся.'],
  }
}
