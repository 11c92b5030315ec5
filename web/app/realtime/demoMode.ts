// Whether a demo plays: for the banner and the effects outside the wire
// (storage, files, printing). The demo's requests are answered at the seam
// (`answersLocally`); this says only that the data is a sample. Kept
// reactive so that the screens follow it; the demo's store is its one writer.
import { ref } from 'vue'

const playing = ref(false)

export function isDemoMode(): boolean {
  return playing.value
}

export function markDemoMode(value: boolean): void {
  playing.value = value
}
