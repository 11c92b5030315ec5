// Whether the page answers its requests itself, kept reactive so that the
// screens follow it; `answerLocally` is its one writer.
import { ref } from 'vue'

const answering = ref(false)

export function answersLocally(): boolean {
  return answering.value
}

export function markAnsweringLocally(value: boolean): void {
  answering.value = value
}
