// What a worker with roles may do with a document of a given stage.
import { effectiveStage, stageNote } from './stages'
import type { StockDocument } from './records'
import type { ControlSettings } from './controlSettings'
import type { RoleState } from './roles'

export interface DocumentAccess {
  open: 'work' | 'check' | 'none'
  startFirst: boolean
  canStart: boolean
  canRelease: boolean
  canReleaseOther: boolean
  hint: string
}

const OPEN: DocumentAccess = {
  open: 'work',
  startFirst: false,
  canStart: false,
  canRelease: false,
  canReleaseOther: false,
  hint: '',
}

function closed(hint: string): DocumentAccess {
  return { ...OPEN, open: 'none', hint }
}

/** True or false when both ids are known; undefined when ownership cannot be told. */
function isOwn(document: StockDocument, s: RoleState): boolean | undefined {
  const collectorId = document.collector?.id
  if (!collectorId || !s.selfId) return undefined
  return collectorId === s.selfId
}

export function documentAccess(
  s: RoleState,
  document: StockDocument,
  settings: ControlSettings,
): DocumentAccess {
  if (!s.enabled || !document.stage) return { ...OPEN }
  const stage = effectiveStage(document)
  const own = isOwn(document, s)
  const canReleaseOther =
    stage === 'collecting' &&
    own === false &&
    (s.isAdmin || (s.activeRole === 'checker' && settings.checkerCanRelease))
  const access = (() => {
    if (s.activeRole === 'checker') {
      if (stage !== 'collected') return closed(stage === 'checked' ? 'Проверка закончена' : 'Еще не собран')
      if (own === true && !settings.allowCheckOwn)
        return closed('Этот заказ собирали вы — проверить его должен другой сотрудник')
      return { ...OPEN, open: 'check' as const }
    }
    switch (stage) {
      case 'new':
        return { ...OPEN, startFirst: settings.requireStart || settings.releaseOnExit, canStart: true }
      case 'collecting':
        if (own === false) return closed(stageNote(document))
        return {
          ...OPEN,
          canRelease: (s.isAdmin || settings.collectorCanRelease) && !settings.releaseOnExit,
        }
      case 'collected':
        return closed('Собран, ждет проверки')
      default:
        return closed('Проверка закончена')
    }
  })()
  return { ...access, canReleaseOther }
}
