// The finishing flow of each open workplace, for the automatic finish.
import type { WorkSession } from '../workplace/workSession'
import type { FinishFlow } from './finishFlow'

export const flowRegistry = new WeakMap<WorkSession, FinishFlow>()
