// Demo answers of the document work: contents, completion, stages, roles,
// finishing questions and position edits.
import { currentAccountName } from '../../accounts/currentAccount'
import { useDocumentStore } from '../../documents/documentStore'
import type { DocumentPosition, StockDocument } from '../../documents/records'
import { readRoles, workMode, type Role } from '../../documents/roles'
import { useRolesStore } from '../../documents/rolesStore'
import { DEMO_SELF_ID, permissionsOf } from '../demoRoles'
import { useDemoStore } from '../demoStore'
import { pause, text, type AnswerTable, type Reply } from './answerTable'
import { demoShipments } from './ozonAnswers'
import { completionRun } from './scenarioAnswers'

export const COMPLETION_PAUSE_MS = 400
export const DEMO_WORKER_NAME = 'Демо-пользователь'
const CONFIRM_OVER_TEXT = 'Нужно подтвердить количество больше заказанного.'

function findDocument(id: string): StockDocument | undefined {
  const store = useDocumentStore()
  if (store.currentDocument?.id === id) return store.currentDocument
  return store.documents.find((d) => d.id === id) ?? store.ozonDocuments.find((d) => d.id === id)
}

/** A position as a contents answer carries it. */
export function contentsItem(p: DocumentPosition): Reply {
  const item: Reply = {
    id: p.assortmentId,
    name: p.name,
    code: p.code,
    barcodes: [...p.barcodes],
    quantity: p.required,
    cell: p.cell,
  }
  if (p.article) item.article = p.article
  if (p.imageUrl) item.imageUrl = p.imageUrl
  if (p.collectedQuantity !== undefined) item.collectedQuantity = p.collectedQuantity
  if (p.collectorShortfall) item.collectorShortfall = { ...p.collectorShortfall }
  return item
}

function contents(payload: Reply): Reply {
  const documentId = text(payload.documentId)
  const document = findDocument(documentId)
  const checking = document !== undefined && workMode(useRolesStore().state, document) === 'check'
  const demo = useDemoStore()
  // A listed Ozon posting comes without its goods; they are its own, not the sample ones.
  const posting = checking ? undefined : demoShipments().documents.find((d) => d.id === documentId)
  const positions = posting?.products ?? demo.productsForStage(checking ? 'collected' : 'new')
  const items = positions.map(contentsItem)
  return { documentId, items, total: items.length, final: true }
}

async function complete(payload: Reply): Promise<Reply> {
  if (payload.final !== true) return { accepted: true }
  await pause(COMPLETION_PAUSE_MS)
  const role = payload.role === 'checker' ? 'checker' : payload.role === 'collector' ? 'collector' : null
  const run = completionRun(text(payload.documentId), role, payload.answers)
  return run
    ? { accepted: true, scenario: { runId: run.runId, queued: run.actions.length } }
    : { accepted: true }
}

function start(payload: Reply): Reply {
  const document = findDocument(text(payload.documentId))
  const holder = document?.collector
  if (document?.stage === 'collecting' && holder && holder.id !== DEMO_SELF_ID) {
    return {
      errorCode: 'taken',
      error: `Документ уже собирает ${holder.name}`,
      collector: { ...holder },
      startedAt: document.startedAt,
    }
  }
  return {
    stage: 'collecting',
    collector: { id: DEMO_SELF_ID, name: currentAccountName() || DEMO_WORKER_NAME },
    startedAt: new Date().toISOString(),
  }
}

function roleAnswer(roles: Role[], activeRole: Role | null): Reply {
  return { roles, activeRole, permissions: permissionsOf(activeRole) }
}

function setQuantity(payload: Reply): Reply {
  const document = findDocument(text(payload.documentId))
  const position = document?.products.find((p) => p.assortmentId === text(payload.positionId))
  const ordered = position ? (position.orderedQuantity ?? position.required) : undefined
  const quantity = typeof payload.quantity === 'number' ? payload.quantity : 0
  if (ordered !== undefined && quantity > ordered && payload.confirmOver !== true) {
    return {
      errorCode: 'confirm-required',
      error: CONFIRM_OVER_TEXT,
      positionId: text(payload.positionId),
    }
  }
  return { quantity }
}

export const documentAnswers: AnswerTable = {
  subscribeDocument: contents,
  completeDocument: complete,
  documentStart: start,
  documentRelease: () => ({ stage: 'new' }),
  roleSelect: (payload) => {
    const roles = readRoles(payload.roles)
    return roleAnswer(roles, roles[0] ?? null)
  },
  roleSwitch: (payload) => {
    const [role] = readRoles([payload.role])
    return roleAnswer(useRolesStore().state.roles, role ?? null)
  },
  documentPositionQuantity: setQuantity,
  documentPositionDelete: () => ({ deleted: true }),
}
