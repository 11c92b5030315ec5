/** One chip of a ChoiceChips row: the value it picks, its label and an optional second line. */
export interface Chip<T> {
  value: T
  label: string
  note?: string
}
