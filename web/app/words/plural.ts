// Russian plural choice: 1 документ, 2 документа, 5 документов.
export function pluralRu(n: number, forms: readonly [one: string, few: string, many: string]): string {
  const whole = Math.abs(Math.trunc(n))
  const ten = whole % 10
  const hundred = whole % 100
  if (ten === 1 && hundred !== 11) return forms[0]
  if (ten >= 2 && ten <= 4 && (hundred < 12 || hundred > 14)) return forms[1]
  return forms[2]
}
