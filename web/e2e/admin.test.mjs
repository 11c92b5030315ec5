// The administration area in Chromium against the stand-in service: an
// administrator's changes reach the service and the workers' screens; anyone
// else sees the refusal and the page asks the service for nothing.
import assert from 'node:assert/strict'
import { after, afterEach, before, describe, test } from 'node:test'
import { setTimeout as sleep } from 'node:timers/promises'
import { startHarness, waitForRoute } from './support/harness.mjs'

let h

before(async () => {
  h = await startHarness()
})
after(async () => {
  await h?.close()
})
afterEach(() => h.service.reset())

const order = {
  id: 'o1',
  type: 'order',
  number: '00001',
  date: '2026-01-10T09:00:00',
  counterparty: 'Покупатель',
  warehouse: 'Основной',
  status: 'pending',
}

function withOrder() {
  h.service.setFixtures({
    pageSize: 100,
    documentLists: { order: [order] },
    documents: { o1: [{ id: 'cup', name: 'Кружка', code: 'K-1', barcodes: ['4600000000011'], quantity: 2 }] },
  })
}

/** A page signed in with a device token of this subject, at the menu. */
async function signedIn(sub) {
  const token = h.service.issueToken({ sub })
  const opened = await h.open({ stores: { 'credentials.dat': { device_jwt: token } } })
  await waitForRoute(opened.page, '/menu')
  return opened
}

async function go(page, route) {
  await page.evaluate((hash) => {
    globalThis.location.hash = hash
  }, `#${route}`)
  await waitForRoute(page, route)
}

async function openOrder(page) {
  await go(page, '/menu')
  await page.locator('[data-type="order"]').click()
  await waitForRoute(page, '/documents')
  await page.locator('[data-test="doc-card"]:visible').first().click()
  await waitForRoute(page, '/documents/o1')
  await page.locator('[data-test="tab-list"]').click()
  await page.locator('[data-test="product-row"]:visible').first().click()
  await page.locator('[data-test="plus"]').click()
}

describe('as the administrator', () => {
  test("a document type's rules are saved whole and are there after a reload", async () => {
    h.service.desk({ worker: { admin: true } })
    const { page, context } = await signedIn('admin-device')
    await go(page, '/settings/admin')
    await page.getByRole('button', { name: /Настройки аккаунта/ }).click()
    await waitForRoute(page, '/settings/account')
    await page.getByRole('button', { name: /Документы/ }).click()
    await waitForRoute(page, '/settings/account/documents')

    await page.getByRole('tab', { name: 'Перемещение' }).click()
    const active = page.getByLabel('Требовать проверку в документе «Перемещение»')
    assert.equal(await page.locator('[data-testid="positive-state"] select').isDisabled(), true)
    await active.check()
    assert.equal(
      await page
        .getByRole('tab', { name: /Перемещение/ })
        .locator('[data-test="tab-dot"]')
        .count(),
      1,
    )
    await page.locator('[data-testid="positive-state"] select').selectOption({ label: 'Собран' })
    await page.getByText('Есть несохраненные изменения').waitFor()
    await page.getByRole('button', { name: 'Сохранить' }).click()
    await page.getByText('Сохранено').waitFor()

    const settings = h.service.rules().settings
    assert.deepEqual(settings.activeEntities, ['customerorder', 'demand', 'retaildemand', 'move'])
    assert.equal(settings.movePositiveStateId, 'mo-state-2')
    // What this screen does not edit goes back as it came.
    assert.equal(settings.webhookVersion, 3)
    assert.equal(settings.isDivideBundle, 1)

    // A reload starts the page afresh at the menu.
    await page.reload()
    await waitForRoute(page, '/menu')
    await go(page, '/settings/account/documents')
    await page.getByRole('tab', { name: /Перемещение/ }).click()
    assert.equal(await page.getByLabel('Требовать проверку в документе «Перемещение»').isChecked(), true)
    assert.equal(await page.locator('[data-testid="positive-state"] select').inputValue(), 'mo-state-2')
    await context.close()
  })

  test('an employee given the checker role signs in to a checker’s tabs', async () => {
    withOrder()
    h.service.desk({
      rolesEnabled: true,
      worker: { admin: true },
      employees: [
        { id: 'w1', name: 'Иван Петров', phone: '79001234567', roles: [] },
        { id: 'w3', name: 'Петр Сидоров', phone: '79005554433', roles: [] },
      ],
    })
    const admin = await signedIn('admin-device')
    await go(admin.page, '/settings/employees')
    await admin.page.locator('[data-test="no-checker"]').waitFor()
    const row = admin.page.locator('[data-test="employee"][data-id="w3"]')
    await row.getByRole('button', { name: 'Контролер' }).click()
    await row.getByText('+79005554433 · контролер').waitFor()
    await admin.page.locator('[data-test="no-checker"]').waitFor({ state: 'detached' })
    assert.deepEqual(h.service.deskState().employees[1].roles, ['checker'])
    await admin.context.close()

    const worker = await signedIn('w3')
    await worker.page.locator('[data-type="order"]').click()
    await waitForRoute(worker.page, '/documents')
    await worker.page.locator('[data-choice="to-check"]').waitFor()
    assert.equal(await worker.page.locator('[data-choice="new"]').count(), 0)
    await worker.context.close()
  })

  test('a shortfall reason added in the control settings is chosen when finishing short', async () => {
    withOrder()
    h.service.desk({
      rolesEnabled: true,
      permissions: ['collect', 'closeShort'],
      worker: { admin: true, roles: ['collector'], activeRole: 'collector' },
    })
    const { page, context } = await signedIn('admin-device')
    await go(page, '/settings/control')
    await page.getByLabel('Причина обязательна').check()
    await page.getByRole('button', { name: 'Сохранить' }).click()
    await page.getByText('Причина обязательна, а список причин пуст — добавьте хотя бы одну').waitFor()
    assert.equal(h.service.received().filter((m) => m.c === 'accountSettingsSet').length, 0)

    const field = page.getByPlaceholder('Новая причина', { exact: true })
    await field.fill('Нет на полке')
    await field.press('Enter')
    await page.getByRole('button', { name: 'Убрать причину: Нет на полке' }).waitFor()
    // Typed but not added: saved all the same.
    await field.fill('Брак упаковки')
    await page.getByRole('button', { name: 'Сохранить' }).click()
    await page.getByText('Сохранено').waitFor()
    assert.deepEqual(h.service.deskState().controlSettings.shortfallReasons, [
      'Нет на полке',
      'Брак упаковки',
    ])

    await openOrder(page)
    await page.locator('[data-test="finish"]').click()
    const dialog = page.locator('[data-test="finish-dialog"]')
    await dialog.locator('[data-test="shortfall-reason"]').selectOption('Нет на полке')
    await dialog.locator('[data-test="finish-confirm"]').click()
    await dialog.waitFor({ state: 'detached' })
    const [completion] = h.service.received().filter((m) => m.c === 'completeDocument')
    assert.deepEqual(completion.p.items[0].shortfall, { reason: 'Нет на полке', comment: '' })
    await context.close()
  })

  test('a question added to a scenario is asked in the finish dialog', async () => {
    withOrder()
    h.service.desk({ worker: { admin: true } })
    const { page, context } = await signedIn('admin-device')
    await go(page, '/settings/scenarios')
    const collected = page.locator('[data-event="collected"]')
    await collected.getByRole('button', { name: '+ Статус' }).click()
    await page.getByRole('button', { name: 'Сохранить' }).click()
    await page.getByText('После сборки: вопрос 1 — впишите подпись, которую увидит сотрудник').waitFor()

    const question = collected.locator('[data-test="question"]')
    await question.getByLabel('Подпись на экране сотрудника').fill('Куда отправили?')
    const orders = question.locator('.question__group', { hasText: 'Заказ покупателя' })
    await orders.getByLabel('Собран').check()
    await orders.getByLabel('Отменен').check()
    await question.getByLabel('Обязательно: без ответа документ не завершить').check()
    await collected.getByRole('button', { name: 'Ниже: Статус документа' }).click()
    await page.getByRole('button', { name: 'Сохранить' }).click()
    await page.getByText('Сохранено').waitFor()
    const saved = h.service.scenariosState().settings.events.collected
    assert.deepEqual(saved.ask, [
      {
        id: 'q1',
        type: 'state',
        label: 'Куда отправили?',
        stateIds: ['cu-state-2', 'cu-state-3'],
        required: true,
      },
    ])

    await openOrder(page)
    await page.locator('[data-test="plus"]').click()
    await page.locator('[data-test="finish"]').click()
    const dialog = page.locator('[data-test="finish-dialog"]')
    const asked = dialog.locator('[data-test="question"]')
    await asked.getByText('Куда отправили?').waitFor()
    assert.deepEqual(await asked.getByRole('button').allInnerTexts(), ['Собран', 'Отменен'])
    await context.close()
  })
})

describe('as a worker who is not the administrator', () => {
  const AREA = [
    'accountSettingsGet',
    'accountSettingsSet',
    'employeeList',
    'employeeRoleSet',
    'appSettingsGet',
    'appSettingsSave',
    'accountOptionsGet',
    'accountOptionsSave',
    'getBarcodeCacheInfo',
    'clearBarcodeCache',
    'msReferenceGet',
    'workLogReport',
    'workLogDocuments',
    'timesheetReport',
    'tsdSessionList',
    'tsdEmployeeList',
  ]
  const ONLY = 'Этот раздел доступен только администратору аккаунта.'
  const ADMIN = 'Этот раздел доступен администратору аккаунта.'
  const REPORTS = 'Этот раздел доступен администратору.'

  test('every screen of the area shows the refusal and asks the service nothing', async () => {
    const { page, context } = await signedIn('worker-device')
    const before = h.service.received().length
    for (const [route, text] of [
      ['/settings/admin', ONLY],
      ['/settings/account', ONLY],
      ['/settings/account/general', ONLY],
      ['/settings/account/documents', ONLY],
      ['/settings/employees', ADMIN],
      ['/settings/control', ADMIN],
      ['/settings/scenarios', ADMIN],
      ['/settings/reports', REPORTS],
      ['/settings/timesheet', REPORTS],
      ['/settings/account/devices', ADMIN],
    ]) {
      await go(page, route)
      await page.locator('[data-test="admin-only"]').getByText(text, { exact: true }).waitFor()
    }
    await sleep(300)
    const sent = h.service
      .received()
      .slice(before)
      .map((m) => m.c)
    assert.deepEqual(
      sent.filter((c) => AREA.includes(c)),
      [],
    )
    await context.close()
  })
})
