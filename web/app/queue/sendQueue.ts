// Stand-in until the send queue lands: nothing is ever waiting.
export function queueCount(): number {
  return 0
}

export function subscribeQueue(listener: (entries: unknown[]) => void): () => void {
  void listener
  return () => {}
}
