// The demo's documents and goods. Every call builds fresh copies, so a demo
// always begins in the same state whatever the last one changed.
import type { DocumentPosition, PositionStatus, StockDocument } from '../documents/records'
import { samplePicture } from './samplePicture'

type Row = [
  id: string,
  name: string,
  code: string,
  article: string,
  barcodes: string[],
  required: number,
  checked: number,
  cell: string,
  status: PositionStatus,
  picture: [label: string, hue: number] | null,
]

const POSITIONS: Row[] = [
  [
    'a1',
    'ETR-01 Разъём с плоскими контактами',
    'ETR-01',
    'ЭТР-01/ПК',
    ['4601234567890', 'ETR01X'],
    3,
    0,
    'A-01-02',
    'pending',
    ['ETR', 210],
  ],
  [
    'a2',
    'BTK-220 Кабель HDMI 2м',
    'BTK-220',
    'HDMI-2M',
    ['4601234567891'],
    5,
    3,
    'B-02-01',
    'partial',
    ['HDMI', 140],
  ],
  ['a3', 'VLT-08 Блок питания 12V', 'VLT-08', 'БП-12В-08', ['4601234567892'], 2, 2, 'C-02-01', 'done', null],
  [
    'a4',
    'USB-hub 7-port активный',
    'USB-H7',
    'USB-HUB-7',
    ['4601234567893'],
    4,
    0,
    'C-03-04',
    'pending',
    ['USB', 30],
  ],
  ['a5', 'USB накопитель 256 Gb', 'USB-256', 'FLASH-256', ['4601234567894'], 1, 1, 'D-04-01', 'done', null],
  [
    'a6',
    'Мышь беспроводная Logitech M185',
    'LOG-M185',
    'M185-BK',
    ['4601234567895'],
    6,
    0,
    'E-01-01',
    'pending',
    ['M185', 280],
  ],
  [
    'a7',
    'Клавиатура механическая Cherry MX',
    'CHR-MX',
    'CHERRY-MX-RU',
    ['4601234567896'],
    2,
    1,
    'E-02-03',
    'partial',
    null,
  ],
]

export function sampleProducts(): DocumentPosition[] {
  return POSITIONS.map(
    ([assortmentId, name, code, article, barcodes, required, checked, cell, status, picture]) => {
      const position: DocumentPosition = {
        assortmentId,
        name,
        code,
        article,
        barcodes: [...barcodes],
        required,
        checked,
        cell,
        status,
      }
      if (picture) position.imageUrl = samplePicture(...picture)
      return position
    },
  )
}

export const SOLE_TRADER = 'ИП Смирнов Алексей Викторович'

type DocumentRow = [
  id: string,
  type: string,
  number: string,
  date: string,
  counterparty: string,
  warehouse: string,
  status: string,
  products: 'all' | 'first4' | 'none',
]

const DOCUMENTS: DocumentRow[] = [
  ['demo-1', 'shipment', '00001', '2026-06-01T08:00:00', SOLE_TRADER, 'Основной склад', 'in_progress', 'all'],
  ['demo-2', 'shipment', '00002', '2026-06-03T09:30:00', 'ООО Ромашка', 'Основной склад', 'pending', 'none'],
  ['demo-3', 'order', '00003', '2026-06-10T14:00:00', 'АО Рога и Копыта', 'Склад №2', 'in_progress', 'all'],
  ['demo-3b', 'order', '00007', '2026-06-20T09:00:00', 'ООО ТехноСнаб', 'Основной склад', 'pending', 'none'],
  ['demo-3c', 'order', '00008', '2026-06-22T11:00:00', 'ИП Кузнецов', 'Склад №2', 'in_progress', 'none'],
  ['demo-4', 'transfer', '00004', '2026-06-12T10:00:00', '', 'Склад №2', 'pending', 'none'],
  [
    'demo-5',
    'customer_return',
    '00005',
    '2026-06-15T11:30:00',
    'ООО Ромашка',
    'Основной склад',
    'pending',
    'none',
  ],
  [
    'demo-6',
    'receiving',
    '00001',
    '2026-06-18T09:00:00',
    'ООО Ромашка',
    'Основной склад',
    'in_progress',
    'first4',
  ],
  [
    'demo-7',
    'receiving',
    '00002',
    '2026-06-20T10:00:00',
    'АО Рога и Копыта',
    'Основной склад',
    'pending',
    'none',
  ],
]

export function sampleDocuments(): StockDocument[] {
  return DOCUMENTS.map(([id, type, number, date, counterparty, warehouse, status, products]) => {
    const positions =
      products === 'all' ? sampleProducts() : products === 'first4' ? sampleProducts().slice(0, 4) : []
    // A document without positions opens with the sample goods, so its card
    // counts those: the list never promises what the document does not hold.
    const opened = positions.length > 0 ? positions : sampleProducts()
    return {
      id,
      type,
      number,
      date,
      counterparty,
      warehouse,
      status,
      totalPositions: opened.length,
      checkedPositions: opened.filter((p) => p.status === 'done').length,
      products: positions,
    }
  })
}

type PostingRow = [
  clientId: string,
  number: string,
  date: string,
  counterparty: string,
  storeTitle: string,
  goods: [id: string, name: string, code: string, barcode: string, required: number][],
]

const MAIN_SHOP_POSTINGS: PostingRow[] = [
  [
    '555',
    '12345678-0001-1',
    '2026-10-09T08:30:00Z',
    'Ozon · Мой магазин',
    'Мой магазин',
    [
      ['ozon:1001', 'Кружка', 'KR-1', '4600000000001', 2],
      ['ozon:1002', 'Блокнот А5', 'BL-5', '4600000000002', 1],
    ],
  ],
  [
    '555',
    '12345678-0002-1',
    '2026-10-09T09:10:00Z',
    'Ozon · Мой магазин',
    'Мой магазин',
    [['ozon:1003', 'Подставка для телефона', 'PD-3', '4600000000003', 1]],
  ],
]

const SECOND_SHOP_POSTING: PostingRow = [
  '777',
  '87654321-0001-1',
  '2026-10-09T10:00:00Z',
  'Ozon',
  'Второй магазин',
  [['ozon:2001', 'Чехол для телефона', 'CH-1', '4600000000009', 1]],
]

function posting([clientId, number, date, counterparty, storeTitle, goods]: PostingRow): StockDocument {
  return {
    id: `ozon:${clientId}:${number}`,
    type: 'shipment',
    number,
    postingNumber: number,
    date,
    counterparty,
    warehouse: '',
    status: 'pending',
    source: 'ozon',
    ozonStatus: 'awaiting_packaging',
    clientId,
    storeTitle,
    totalPositions: goods.length,
    checkedPositions: 0,
    products: goods.map(([assortmentId, name, code, barcode, required]) => ({
      assortmentId,
      name,
      code,
      barcodes: [barcode],
      required,
      checked: 0,
      cell: '',
      status: 'pending',
      markable: false,
    })),
  }
}

/** The two postings of the shop "Мой магазин". */
export function sampleOzonPostings(): StockDocument[] {
  return MAIN_SHOP_POSTINGS.map(posting)
}

/** The posting of the second shop, listed when the demo plays more than one shop. */
export function secondShopPosting(): StockDocument {
  return posting(SECOND_SHOP_POSTING)
}
