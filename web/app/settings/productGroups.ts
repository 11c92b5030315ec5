// The product groups of the marking system a workplace can choose, in the
// order the screen lists them, and how a stored choice is read back.

export interface ProductGroup {
  code: string
  label: string
  /** Search words. */
  hint?: string
}

export const productGroupTable: readonly ProductGroup[] = [
  {
    code: 'lp',
    label: 'Легкая промышленность',
    hint: 'одежда белье текстиль футболки блузки пальто шторы полотенца',
  },
  { code: 'shoes', label: 'Обувь', hint: 'обувь ботинки туфли кроссовки сапоги' },
  { code: 'perfumery', label: 'Духи и туалетная вода', hint: 'парфюмерия парфюм одеколон' },
  { code: 'tires', label: 'Шины и покрышки', hint: 'резина колеса автошины' },
  { code: 'electronics', label: 'Фотокамеры и лампы-вспышки', hint: 'фотоаппараты фототехника вспышки' },
  { code: 'milk', label: 'Молочная продукция', hint: 'молоко сыр творог йогурт мороженое масло' },
  { code: 'water', label: 'Упакованная вода', hint: 'бутилированная минеральная питьевая' },
  { code: 'beer', label: 'Пиво и слабоалкогольные напитки', hint: 'сидр пуаре медовуха' },
  { code: 'softdrinks', label: 'Соки и безалкогольные напитки', hint: 'лимонад газировка сок квас' },
  { code: 'tobacco', label: 'Табачная продукция', hint: 'сигареты папиросы' },
  { code: 'otp', label: 'Альтернативная табачная продукция', hint: 'кальян табак нагревание стики' },
  { code: 'ncp', label: 'Никотиносодержащая продукция', hint: 'снюс пэки жидкости вейп' },
  { code: 'bicycle', label: 'Велосипеды и велосипедные рамы', hint: 'велик рама' },
  { code: 'wheelchairs', label: 'Медицинские изделия', hint: 'кресла-коляски инвалидные коляски' },
  { code: 'antiseptic', label: 'Антисептики и дезинфицирующие средства', hint: 'санитайзер дезинфекция' },
  { code: 'bio', label: 'Спецпитание и БАД к пище', hint: 'бад витамины добавки спортивное питание' },
  { code: 'petfood', label: 'Корма для животных', hint: 'корм собаки кошки питомцы' },
  { code: 'furs', label: 'Товары из натурального меха', hint: 'шубы меховые изделия' },
  {
    code: 'conserve',
    label: 'Консервированная продукция',
    hint: 'консервы консервированные овощи рыба мясо банки',
  },
  { code: 'alcohol', label: 'Алкоголь', hint: 'вино водка коньяк виски шампанское' },
  { code: 'seafood', label: 'Морепродукты', hint: 'рыба икра креветки' },
  { code: 'nabeer', label: 'Безалкогольное пиво' },
  { code: 'meat', label: 'Мясные изделия', hint: 'колбаса мясо сосиски' },
  { code: 'vetpharma', label: 'Ветеринарные препараты', hint: 'ветеринария лекарства для животных' },
  { code: 'toys', label: 'Игры и игрушки для детей', hint: 'игрушки конструкторы куклы' },
  { code: 'radio', label: 'Радиоэлектронная продукция' },
  { code: 'titan', label: 'Титановая металлопродукция' },
  { code: 'vegetableoil', label: 'Растительные масла', hint: 'подсолнечное оливковое' },
  { code: 'opticfiber', label: 'Оптоволокно и оптоволоконная продукция' },
  {
    code: 'chemistry',
    label: 'Косметика, бытовая химия и гигиена',
    hint: 'шампунь крем мыло зубная паста порошок',
  },
  { code: 'books', label: 'Печатная продукция', hint: 'книги журналы' },
  { code: 'grocery', label: 'Бакалейная продукция', hint: 'крупа мука сахар чай кофе макароны' },
  {
    code: 'pharmaraw',
    label: 'Фармацевтическое сырье, лекарственные средства',
    hint: 'лекарства аптека медикаменты',
  },
  { code: 'construction', label: 'Строительные материалы' },
  { code: 'fire', label: 'Пожарная безопасность', hint: 'огнетушители' },
  { code: 'heater', label: 'Отопительные приборы', hint: 'обогреватели котлы радиаторы' },
  { code: 'cableraw', label: 'Кабельно-проводниковая продукция', hint: 'кабель провод' },
  { code: 'autofluids', label: 'Моторные масла', hint: 'автомасла смазки' },
  { code: 'polymer', label: 'Полимерные трубы' },
  { code: 'sweets', label: 'Сладости и кондитерские изделия', hint: 'конфеты шоколад печенье торты' },
  { code: 'carparts', label: 'Автозапчасти и комплектующие', hint: 'запчасти автодетали' },
  { code: 'furslp', label: 'Натуральный мех' },
  { code: 'nicotindev', label: 'Электронные системы доставки никотина', hint: 'вейп электронные сигареты' },
  { code: 'gadgets', label: 'Ноутбуки и смартфоны', hint: 'телефоны компьютеры' },
  { code: 'frozen', label: 'Полуфабрикаты и замороженные продукты', hint: 'пельмени заморозка' },
  { code: 'fertilizers', label: 'Удобрения в потребительской упаковке' },
  { code: 'homeware', label: 'Товары для дома и интерьера', hint: 'посуда декор' },
  { code: 'pyrotechnics', label: 'Пиротехнические изделия', hint: 'салюты петарды фейерверки' },
]

// Codes renamed since they were first stored.
const RENAMED: Readonly<Record<string, string>> = { bad: 'bio' }

const KNOWN = new Set(productGroupTable.map((group) => group.code))

/**
 * The list the settings keep: the stored list, else the older single code;
 * renamed codes take their current name, unknown ones are dropped with a
 * warning, repeats are skipped, the order stays.
 */
export function normalizeProductGroups(stored: unknown, olderSingle: unknown): string[] {
  const given = Array.isArray(stored)
    ? stored
    : typeof olderSingle === 'string' && olderSingle !== ''
      ? [olderSingle]
      : []
  const kept: string[] = []
  for (const entry of given) {
    if (typeof entry !== 'string' || entry === '') continue
    const code = RENAMED[entry] ?? entry
    if (!KNOWN.has(code)) {
      console.warn(`[группы] неизвестная товарная группа «${code}» отброшена`)
      continue
    }
    if (!kept.includes(code)) kept.push(code)
  }
  return kept
}
