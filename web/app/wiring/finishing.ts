// A count that completes the document may start finishing by itself.
import { configureWorkplace } from '../workplace/hooks'
import { flowRegistry } from '../finishing/flowRegistry'

export function installFinishing(): void {
  configureWorkplace({
    afterCount: (session) => flowRegistry.get(session)?.autoTrigger(),
  })
}
