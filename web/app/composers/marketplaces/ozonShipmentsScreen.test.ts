// The Ozon shipments screen against the stand-in service over the real wire:
// what a load leaves on the screen and in the kept postings, the pause
// between automatic loads, and the worker's own refresh.
import { enableAutoUnmount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { anyPathRouter, mountedScreen } from '../../../test-support/screenMount'
import { connectTo, roundTrip, standInForFile, waitFor } from '../../../test-support/standIn'
import { writeAccountMode } from '../../documents/accountMode'
import { useDocumentStore } from '../../documents/documentStore'
import { toListDocument } from '../../documents/records'
import { useOzonShipmentsScreen } from './ozonShipmentsScreen'
import { useOzonStore } from '../../ozon/ozonStore'

enableAutoUnmount(afterEach)

const service = await standInForFile()
beforeEach(async () => {
  localStorage.clear()
  writeAccountMode({ moysklad: true }, false)
  await connectTo(service)
})

const sent = (name: string) => service.received().filter((m) => m.c === name)
const KEPT = toListDocument({ id: 'ozon:1:kept', type: 'shipment', number: 'kept', source: 'ozon' })

const openShipments = () => mountedScreen(useOzonShipmentsScreen, { global: { plugins: [anyPathRouter()] } })

describe('a load', () => {
  it.each([
    {
      name: 'of a connected shop lists its postings',
      given: () =>
        service.ozon({
          shops: [{ clientId: '1' }],
          postings: [{ postingNumber: '1-1-1', clientId: '1', status: 'awaiting_packaging' }],
        }),
      shown: ['ozon:1:1-1-1'],
      refusal: null,
      failure: '',
      loaded: true,
    },
    {
      name: 'without a shop points to the settings and forgets the postings kept',
      given: () => service.ozon({ shops: [] }),
      shown: [],
      refusal: 'Подключите магазин Ozon в настройках',
      failure: '',
      loaded: false,
    },
    {
      name: 'the service fails keeps the postings shown and names the failure',
      given: () =>
        service.script('getDocumentList', [
          { payload: { error: 'Ozon не отвечает', errorCode: 'ozon-down', final: true } },
        ]),
      shown: [KEPT.id],
      refusal: null,
      failure: 'Ozon не отвечает',
      loaded: false,
    },
  ])('$name', async ({ given, shown, refusal, failure, loaded }) => {
    given()
    const documents = useDocumentStore()
    documents.ozonDocuments = [KEPT]
    documents.ozonLoadedAt = null
    const screen = openShipments()
    expect(screen.list.busy).toBe(true)
    await waitFor(() => !screen.list.busy, 'the load')
    expect(screen.shown.map((d) => d.id)).toEqual(shown)
    expect(screen.refusal?.text ?? null).toBe(refusal)
    expect(screen.list.error).toBe(failure)
    expect(documents.ozonLoadedAt !== null).toBe(loaded)
  })

  it('is not asked for on opening within the pause after the last one', async () => {
    const documents = useDocumentStore()
    documents.ozonDocuments = [KEPT]
    documents.ozonLoadedAt = Date.now()
    const screen = openShipments()
    await roundTrip(service)
    expect(screen.list.busy).toBe(false)
    expect(screen.secondsLeft).toBeGreaterThan(0)
    expect(sent('getDocumentList')).toEqual([])
  })
})

describe('the worker’s refresh', () => {
  it.each([
    { name: 'matches the inventory system’s shipments with Ozon again at once', moysklad: true, asked: 1 },
    { name: 'of an account with Ozon alone loads the postings only', moysklad: false, asked: 0 },
  ])('$name', async ({ moysklad, asked }) => {
    writeAccountMode({ moysklad }, false)
    service.ozon({ shops: [{ clientId: '1' }] })
    const documents = useDocumentStore()
    documents.ozonLoadedAt = Date.now()
    const screen = openShipments()
    await screen.refresh()
    await waitFor(() => !useOzonStore().loading, 'the match with Ozon')
    expect(sent('getDocumentList')).toHaveLength(1)
    expect(sent('ozonPostings')).toHaveLength(asked)
  })
})
