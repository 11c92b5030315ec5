// The period a report screen shows: the chosen chip and the custom pair,
// which last as long as the screen does.
import { computed, ref } from 'vue'
import {
  reportPeriodError,
  reportPeriodRange,
  reportPeriodText,
  type PeriodKind,
  type ReportPeriod,
} from './period'

export function usePeriodChoice() {
  const kind = ref<PeriodKind>('week')
  const custom = ref<ReportPeriod>(reportPeriodRange('week', new Date()))
  const period = computed(() =>
    reportPeriodRange(kind.value, new Date(), kind.value === 'custom' ? custom.value : null),
  )
  const error = computed(() => reportPeriodError(period.value))
  const text = computed(() => reportPeriodText(period.value))

  /** Chooses a chip; true when the screen should load at once. */
  function choose(next: PeriodKind): boolean {
    kind.value = next
    if (next !== 'custom') return true
    custom.value = reportPeriodRange('week', new Date())
    return false
  }

  function setCustom(end: keyof ReportPeriod, day: string): void {
    custom.value = { ...custom.value, [end]: day }
  }

  return { kind, custom, period, error, text, choose, setCustom }
}

export type PeriodChoice = ReturnType<typeof usePeriodChoice>
