import { describe, expect, it } from 'vitest'
import { defaultSettings, type PrintProfile, type PrintSettings } from '../settings/model'
import { helpOsOf, printHelpTexts } from './printHelp'
import {
  clampSize,
  currentSizeText,
  nextRotation,
  normalizeOffset,
  pageSizeAdvice,
  profileSummary,
  storeProfile,
  switchPrinterProfile,
} from './printSettingsRules'
import type { PageSizeInfo } from './records'
import { printerMark, wordsInPrintSection } from './printerState'

const print = (over: Partial<PrintSettings> = {}): PrintSettings => ({ ...defaultSettings().print, ...over })
// A printer's profile as the default settings would store it.
const { widthMm, heightMm, rotation, fitMode, offsetXMm, offsetYMm, purpose } = defaultSettings().print
const profile = (over: Partial<PrintProfile> = {}): PrintProfile => ({
  widthMm,
  heightMm,
  rotation,
  fitMode,
  offsetXMm,
  offsetYMm,
  purpose,
  ...over,
})

describe('size and offset fields', () => {
  it.each<[unknown, number, number]>([
    ['5', 58, 10],
    ['500', 58, 400],
    ['', 58, 58],
    ['0', 58, 58],
    ['abc', 40, 40],
    ['', 40, 40],
    ['75.5', 58, 75.5],
    ['-20', 40, 10],
  ])('size %j with fallback %i becomes %i', (value, fallback, expected) => {
    expect(clampSize(value, fallback)).toBe(expected)
  })

  it.each<[unknown, number]>([
    ['10.26', 10],
    ['-3.14', -3.1],
    ['', 0],
    ['x', 0],
    ['-12', -10],
    ['2.05', 2.1],
  ])('offset %j becomes %d', (value, expected) => {
    expect(normalizeOffset(value)).toBe(expected)
  })

  it('four presses of the rotation pass through 90, 180 and 270 back to 0', () => {
    const seen = [0]
    for (let i = 0; i < 4; i++) seen.push(nextRotation(seen.at(-1)!))
    expect(seen).toEqual([0, 90, 180, 270, 0])
  })
})

describe('texts', () => {
  it.each<[Partial<PrintSettings>, string]>([
    [{ widthMm: 58.4, heightMm: 39.6 }, '58 × 40 мм'],
    [{ widthMm: 75, heightMm: 120, rotation: 90 }, '75 × 120 мм, поворот 90°'],
  ])('current size of %j', (over, text) => {
    expect(currentSizeText(print(over))).toBe(text)
  })

  it.each<[PrintProfile | undefined, string]>([
    [undefined, ''],
    [profile({ widthMm: 58.5 }), '58.5 × 40 мм'],
    [profile({ rotation: 270, purpose: 'label' }), '58 × 40 мм, поворот 270°, для этикеток'],
    [profile({ purpose: 'a4', widthMm: 210, heightMm: 297 }), '210 × 297 мм, для листов А4'],
  ])('profile summary of %j', (p, text) => {
    expect(profileSummary(p)).toBe(text)
  })
})

describe('profiles per printer', () => {
  const a = print({ printerName: 'A', widthMm: 58, heightMm: 40 })
  const profiles = { B: profile({ widthMm: 75, heightMm: 120, rotation: 90, purpose: 'thermal' as never }) }

  it('switching from A to B keeps A and takes B, purpose normalised', () => {
    const toB = switchPrinterProfile(a, profiles, 'A', 'B')
    expect(toB.print).toMatchObject({
      printerName: 'B',
      widthMm: 75,
      heightMm: 120,
      rotation: 90,
      purpose: 'auto',
    })
    expect(toB.profiles.A).toMatchObject({ widthMm: 58, heightMm: 40 })
    const back = switchPrinterProfile(toB.print, toB.profiles, 'B', 'A')
    expect(back.print).toMatchObject({ printerName: 'A', widthMm: 58, heightMm: 40, rotation: 0 })
  })

  it('a printer without a profile and "По умолчанию" keep the current values; the default stores nothing', () => {
    const toC = switchPrinterProfile(a, profiles, 'A', 'C')
    expect(toC.print).toMatchObject({ printerName: 'C', widthMm: 58, heightMm: 40 })
    const toDefault = switchPrinterProfile(toC.print, toC.profiles, 'C', null)
    expect(toDefault.print).toMatchObject({ printerName: null, widthMm: 58, heightMm: 40 })
    expect(Object.keys(toDefault.profiles).sort()).toEqual(['A', 'B', 'C'])
    const fromDefault = switchPrinterProfile(toDefault.print, toDefault.profiles, null, 'B')
    expect(Object.keys(fromDefault.profiles).sort()).toEqual(['A', 'B', 'C'])
  })

  it('storing a profile replaces only that printer and leaves the profiles alone without one', () => {
    const stored = storeProfile(profiles, 'B', print({ widthMm: 100, heightMm: 150, purpose: 'label' }))
    expect(stored.B).toEqual(profile({ widthMm: 100, heightMm: 150, purpose: 'label' }))
    expect(storeProfile(profiles, null, print())).toEqual(profiles)
    expect(profiles.B!.widthMm).toBe(75)
  })
})

describe('page-size advice', () => {
  const info = (over: Partial<PageSizeInfo> = {}): PageSizeInfo => ({
    current: 'w165h113',
    widthMm: 58.4,
    heightMm: 39.6,
    supportsCustom: true,
    media: null,
    ...over,
  })
  const label = { widthMm: 58, heightMm: 40 }

  it.each<[string, PageSizeInfo, boolean, string, string | RegExp, boolean]>([
    ['a size within 1 mm', info(), false, 'ok', 'В принтере задано 58 × 40 мм — совпадает', false],
    [
      'a size not reported',
      info({ widthMm: null, heightMm: null }),
      false,
      'ok',
      'Размер в принтере: w165h113',
      false,
    ],
    [
      'another size',
      info({ widthMm: 58, heightMm: 60 }),
      false,
      'info',
      /^В принтере задано 58 × 60 мм, а этикетка 58 × 40 мм\./,
      true,
    ],
    [
      'another size after applying',
      info({ widthMm: 58, heightMm: 60 }),
      true,
      'info',
      /^Драйвер оставил свой размер — 58 × 60 мм, хотя приложение задало 58 × 40 мм\./,
      false,
    ],
    [
      'continuous tape with a matching size',
      info({ media: { option: 'zeMediaTracking', current: 'Continuous', gapChoice: 'Web' } }),
      true,
      'warning',
      /^В принтере задано 58 × 40 мм, но лента считается сплошной/,
      true,
    ],
    [
      'gap tracking in another case',
      info({ media: { option: 'M', current: 'web', gapChoice: 'Web' } }),
      false,
      'ok',
      /совпадает$/,
      false,
    ],
  ])('%s', (_what, given, written, tone, text, showApply) => {
    const advice = pageSizeAdvice(given, label, written)
    expect(advice.tone).toBe(tone)
    expect(advice.text).toMatch(text)
    expect(advice.showApply).toBe(showApply)
  })
})

describe('help system detection', () => {
  it.each<[string, string, boolean]>([
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)', 'Linux', false],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36', 'Windows', true],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4) AppleWebKit/605.1.15', 'macOS', false],
    ['something with MAC OS x inside', 'macOS', false],
    ['', 'Linux', false],
  ])('%s', (ua, osName, ownEngine) => {
    const texts = printHelpTexts[helpOsOf(ua)]
    expect(texts.osName).toBe(osName)
    expect(texts.hasOwnEngine).toBe(ownEngine)
  })
})

describe('a printer in the list and the host words about one', () => {
  it.each([
    [{ isOnline: true, isAccepting: true }, ''],
    [{ isOnline: true }, ''],
    [{ isOnline: false, isAccepting: true }, 'приостановлен'],
    [{ isOnline: true, isAccepting: false }, 'не принимает задания'],
    [{ isOnline: false, isAccepting: false }, 'приостановлен и не принимает задания'],
  ])('%j is marked %j', (printer, mark) => {
    expect(printerMark(printer)).toBe(mark)
  })

  it('points at the list above instead of at the section it is shown in', () => {
    const gone =
      'Принтер «Zebra» не найден в системе — его удалили или переименовали.\nВыберите принтер в настройках, в разделе «🖨 Печать этикеток», или добавьте его в систему заново (принтеры системы перечислит команда «lpstat -e»), затем проверьте снова.'
    expect(wordsInPrintSection(gone)).toBe(
      'Принтер «Zebra» не найден в системе — его удалили или переименовали.\nВыберите принтер выше, в списке «Принтер», или добавьте его в систему заново (принтеры системы перечислит команда «lpstat -e»), затем проверьте снова.',
    )
    expect(wordsInPrintSection('Отправлено на печать')).toBe('Отправлено на печать')
  })
})
