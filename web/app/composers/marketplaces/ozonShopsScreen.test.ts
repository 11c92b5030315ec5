// The Ozon shops block against the stand-in service over the real wire:
// what a save, a check and a removal leave in the form, the list and the
// account's "shop connected" flag.
import { enableAutoUnmount, flushPromises } from '@vue/test-utils'
import { mountedScreen } from '../../../test-support/screenMount'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { writeAccountMode } from '../../documents/accountMode'
import { useDocumentStore } from '../../documents/documentStore'
import { connectTo, standInForFile, waitFor } from '../../../test-support/standIn'
import { useOzonShopsScreen } from './ozonShopsScreen'

enableAutoUnmount(afterEach)

const service = await standInForFile()
beforeEach(async () => {
  localStorage.clear()
  writeAccountMode({ moysklad: true }, false)
  await connectTo(service)
})

const sent = (name: string) => service.received().filter((m) => m.c === name)

/** The block as the settings show it: its list asked for once it appears. */
async function openShops() {
  const screen = mountedScreen(useOzonShopsScreen)
  await waitFor(() => !screen.list.busy, 'the shops list')
  return screen
}

/** Settles once the block's request and the reload after it are over. */
async function settled(screen: ReturnType<typeof useOzonShopsScreen>) {
  await flushPromises()
  await waitFor(() => !screen.request.busy && !screen.list.busy, 'the request')
}

describe('adding a shop', () => {
  it.each([
    {
      name: 'keys Ozon takes are saved, the form is emptied and the shop is listed',
      apiKey: 'good',
      note: 'ok',
      form: { title: '', clientId: '', apiKey: '' },
      shops: ['777'],
      configured: true,
    },
    {
      name: 'keys Ozon refuses leave the form as typed and the account without a shop',
      apiKey: 'bad',
      note: 'error',
      form: { title: 'Склад', clientId: '777', apiKey: 'bad' },
      shops: [],
      configured: false,
    },
  ])('$name', async ({ apiKey, note, form, shops, configured }) => {
    service.ozon({ shops: [], refusedKeys: ['bad'] })
    const documents = useDocumentStore()
    documents.ozonConfigured = false
    const screen = await openShops()
    Object.assign(screen.form, { title: 'Склад', clientId: '777', apiKey })
    screen.save()
    await settled(screen)
    expect(screen.note?.tone).toBe(note)
    expect({ ...screen.form }).toEqual(form)
    expect(screen.shops.map((s) => s.clientId)).toEqual(shops)
    expect(documents.ozonConfigured).toBe(configured)
  })

  it('a form with an empty key is marked and neither saved nor checked', async () => {
    service.ozon({ shops: [] })
    const screen = await openShops()
    Object.assign(screen.form, { clientId: '777', apiKey: '' })
    screen.save()
    screen.checkKeys()
    await settled(screen)
    expect({ ...screen.touched }).toEqual({ clientId: true, apiKey: true })
    expect(screen.errors.apiKey).toBeTruthy()
    expect(sent('ozonCredentialsSave')).toEqual([])
    expect(sent('ozonCredentialsCheck')).toEqual([])
  })
})

describe('removing a shop', () => {
  it.each([
    { name: 'the last shop leaves the account without one', shops: ['1'], left: [], configured: false },
    {
      name: 'a shop among others keeps the account connected',
      shops: ['1', '2'],
      left: ['2'],
      configured: true,
    },
  ])('$name', async ({ shops, left, configured }) => {
    service.ozon({ shops: shops.map((clientId) => ({ clientId })) })
    const documents = useDocumentStore()
    documents.ozonConfigured = true
    const screen = await openShops()
    screen.remove('1')
    await settled(screen)
    expect(screen.confirming).toBe('1')
    expect(sent('ozonCredentialsDelete')).toEqual([])
    screen.remove('1')
    await settled(screen)
    expect(screen.note).toEqual({ tone: 'ok', text: 'Магазин удален' })
    expect(screen.shops.map((s) => s.clientId)).toEqual(left)
    expect(documents.ozonConfigured).toBe(configured)
  })

  it('a removal the service refuses keeps the list and says so', async () => {
    service.ozon({ shops: [{ clientId: '1' }] })
    service.script('ozonCredentialsDelete', [{ payload: { deleted: false } }])
    const documents = useDocumentStore()
    documents.ozonConfigured = true
    const screen = await openShops()
    screen.remove('1')
    screen.remove('1')
    await settled(screen)
    expect(screen.note).toEqual({ tone: 'error', text: 'Не удалось удалить магазин' })
    expect(screen.shops.map((s) => s.clientId)).toEqual(['1'])
    expect(documents.ozonConfigured).toBe(true)
  })
})
