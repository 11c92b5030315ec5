// The note the workplace's Ozon bar shows: the outcome of the last label
// printed from the open document.
import { ref } from 'vue'
import type { Tone } from './postings'

export const workNote = ref<Tone | null>(null)
