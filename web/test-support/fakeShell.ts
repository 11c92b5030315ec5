// For tests: stands in for the host's page bridge, records every call and
// answers it as the test says.
export type Posted = { cmd: string; args: Record<string, unknown> }

type BridgeGlobals = Record<string, unknown>

export function installFakeShell(reply: (m: Posted) => Promise<unknown> = async () => null): Posted[] {
  const seen: Posted[] = []
  ;(globalThis as BridgeGlobals).webkit = {
    messageHandlers: {
      varnoket: {
        postMessage: (m: Posted) => {
          seen.push(m)
          return reply(m)
        },
      },
    },
  }
  return seen
}

export function removeFakeShell(): void {
  delete (globalThis as BridgeGlobals).webkit
}
