// An activation's tokens, handed from the activation screen to PIN creation
// in memory: tokens never travel in a route's query, which the page's
// history and logs would keep.

export interface Activation {
  deviceJwt: string
  refreshToken: string
  userName: string
}

let pending: Activation | null = null

export function handOverActivation(activation: Activation): void {
  pending = activation
}

/** The handed-over activation, once; none when nothing waits. */
export function takeActivation(): Activation | null {
  const taken = pending
  pending = null
  return taken
}
