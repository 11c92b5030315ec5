// The step-by-step stories that explain three of the work settings.

export type StoryKey = 'defaultTab' | 'autoComplete' | 'confirmOnComplete'

/** Which picture a slide shows; the pictures themselves are drawn by the component. */
export type StoryPicture =
  'scan' | 'list' | 'tabs' | 'manual' | 'auto' | 'tip' | 'confirm' | 'instant' | 'advice'

export interface StorySlide {
  title: string
  text: string
  picture: StoryPicture
}

export const SLIDE_MS = 4000
export const PROGRESS_STEP_MS = 50
export const ANIMATION_DELAY_MS = 100

export const stories: Record<StoryKey, StorySlide[]> = {
  defaultTab: [
    {
      title: 'Режим «Сканирование»',
      text: 'При открытии документа сразу показывается карточка последнего товара и поле для сканера. Идеально для ТСД — просто пикаете товары, одна рука свободна.',
      picture: 'scan',
    },
    {
      title: 'Режим «Список»',
      text: 'Открывается полный список позиций документа. Удобно когда нужно сначала посмотреть что собирать, или работать руками (нажимать + и −).',
      picture: 'list',
    },
    {
      title: 'Совет',
      text: 'Переключаться между режимами можно в любой момент прямо во время работы — вкладки всегда на экране. Эта настройка лишь определяет что открывается первым.',
      picture: 'tabs',
    },
  ],
  autoComplete: [
    {
      title: 'Без автозавершения',
      text: 'Когда все товары собраны — прогресс становится 100%, кнопка «Завершить» подсвечивается зелёным. Нажимаете сами когда готовы.',
      picture: 'manual',
    },
    {
      title: 'С автозавершением',
      text: 'При пике последнего товара приложение автоматически закрывает документ через 0.4 сек. Не нужно тянуться к кнопке — документ завершится сам.',
      picture: 'auto',
    },
    {
      title: 'Когда это полезно?',
      text: 'Автозавершение ускоряет работу при простых сборках. Если бывают ошибки сканирования — лучше оставить выключенным: всегда можно убрать лишний товар перед закрытием.',
      picture: 'tip',
    },
  ],
  confirmOnComplete: [
    {
      title: 'С подтверждением',
      text: 'После нажатия «Завершить» появляется диалог. Нужно ещё раз подтвердить. Защищает от случайного закрытия документа — например, если нажали локтём в перчатке.',
      picture: 'confirm',
    },
    {
      title: 'Без подтверждения',
      text: 'Документ закрывается сразу по нажатию кнопки — без лишних шагов. Быстрее, но отменить нельзя.',
      picture: 'instant',
    },
    {
      title: 'Рекомендация',
      text: 'Для новых сотрудников — лучше включить. Для опытных сборщиков которые хотят скорость — можно выключить.',
      picture: 'advice',
    },
  ],
}
