// The position edit dialog against the stand-in service over the real wire:
// which step a typed quantity leads to, what is sent, and what the part that
// opened the dialog is told.
import { enableAutoUnmount, flushPromises } from '@vue/test-utils'
import { mountedScreen } from '../../../test-support/screenMount'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { ref } from 'vue'
import { connectTo, standInForFile } from '../../../test-support/standIn'
import { useDocumentStore } from '../../documents/documentStore'
import { toListDocument, type DocumentPosition } from '../../documents/records'
import { usePositionEditDialogScreen } from './positionEditDialogScreen'
import type { QuantityResult } from '../../positions/quantity'

enableAutoUnmount(afterEach)

const service = await standInForFile()
beforeEach(async () => {
  localStorage.clear()
  service.setFixtures({
    pageSize: 50,
    documents: { 'order-1': [{ id: 'cup', name: 'Кружка', code: 'K-1', barcodes: [], quantity: 2 }] },
  })
  service.desk({ permissions: ['collect', 'editQuantity'] })
  await connectTo(service)
  const documents = useDocumentStore()
  documents.setCurrentDocument(
    toListDocument({ id: 'order-1', type: 'order', number: '1', status: 'pending' }),
  )
})

const CUP = { assortmentId: 'cup', name: 'Кружка', required: 2, orderedQuantity: 2 } as DocumentPosition
const sentQuantities = () =>
  service
    .received()
    .filter((m) => m.c === 'documentPositionQuantity')
    .map((m) => ({ quantity: m.p.quantity, confirmOver: m.p.confirmOver }))

function openDialog(field: HTMLInputElement | null = null) {
  const told: { changed: [string, QuantityResult][]; deleted: string[] } = { changed: [], deleted: [] }
  const screen = mountedScreen(() =>
    usePositionEditDialogScreen({ product: CUP }, ref(field), {
      changed: (id, result) => told.changed.push([id, result]),
      deleted: (id) => told.deleted.push(id),
    }),
  )
  return { screen, told }
}

describe('a new quantity', () => {
  it.each([
    {
      name: 'within the ordered one is sent and told',
      text: '1,5',
      step: 'quantity',
      error: null,
      sent: [{ quantity: 1.5, confirmOver: undefined }],
      changed: [['cup', { required: 1.5, checked: 0, trimmed: false }]],
    },
    {
      name: 'above the ordered one asks first and tells nothing',
      text: '4',
      step: 'over',
      error: null,
      sent: [{ quantity: 4, confirmOver: undefined }],
      changed: [],
    },
    {
      name: 'that is not a number is named and not sent',
      text: '2,5,5',
      step: 'quantity',
      error: 'Количество — число, например 5 или 2,5',
      sent: [],
      changed: [],
    },
  ])('$name', async ({ text, step, error, sent, changed }) => {
    const { screen, told } = openDialog()
    await screen.openQuantity()
    expect(screen.quantityText).toBe('2')
    screen.quantityText = text
    await screen.save()
    expect(screen.mode).toBe(step)
    expect(screen.edit.error || null).toBe(error)
    expect(sentQuantities()).toEqual(sent)
    expect(told.changed).toEqual(changed)
  })

  it('confirmed above the ordered one sends the quantity asked about, whatever the field holds since', async () => {
    const { screen, told } = openDialog()
    await screen.openQuantity()
    screen.quantityText = '4'
    await screen.save()
    screen.quantityText = '9'
    await screen.save(true)
    expect(sentQuantities()).toEqual([
      { quantity: 4, confirmOver: undefined },
      { quantity: 4, confirmOver: true },
    ])
    expect(told.changed).toEqual([['cup', { required: 4, checked: 0, trimmed: false }]])
  })

  it('opens its field with the quantity selected, and comes back to it so after "Нет"', async () => {
    const field = document.body.appendChild(document.createElement('input'))
    const shown = () => [document.activeElement === field, field.selectionStart, field.selectionEnd]
    // The field shows what the screen holds, as the dialog's field does.
    field.value = '2'
    const { screen } = openDialog(field)
    await screen.openQuantity()
    expect(shown()).toEqual([true, 0, 1])
    field.value = screen.quantityText = '24'
    await screen.save()
    expect(screen.mode).toBe('over')
    field.blur()
    await screen.showQuantity()
    expect([screen.mode, screen.quantityText, ...shown()]).toEqual(['quantity', '24', true, 0, 2])
    field.remove()
  })

  it('refused to a worker without the permission stays on its step with the reason', async () => {
    service.desk({ permissions: ['collect'] })
    const { screen, told } = openDialog()
    await screen.openQuantity()
    await screen.save()
    expect(screen.mode).toBe('quantity')
    expect(screen.edit.error).toBe('Вашей роли нельзя править состав документа. Обратитесь к администратору.')
    expect(told.changed).toEqual([])
  })
})

describe('the removal', () => {
  it.each([
    { name: 'taken by the service is told', permissions: ['editQuantity'], deleted: ['cup'], error: null },
    {
      name: 'refused keeps the dialog with the reason',
      permissions: ['collect'],
      deleted: [],
      error: 'Вашей роли нельзя править состав документа. Обратитесь к администратору.',
    },
  ])('$name', async ({ permissions, deleted, error }) => {
    service.desk({ permissions })
    const { screen, told } = openDialog()
    screen.openDelete()
    await screen.remove()
    await flushPromises()
    expect(told.deleted).toEqual(deleted)
    expect(screen.edit.error || null).toBe(error)
  })
})
