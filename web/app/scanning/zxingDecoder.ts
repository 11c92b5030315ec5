// The ZXing reader behind the camera scanner, limited to the formats asked for.
import { BarcodeFormat, BrowserMultiFormatReader } from '@zxing/browser'
import { DecodeHintType } from '@zxing/library'
import type { Decoder } from './cameraSession'

export function createZxingDecoder(formatNames: string[]): Decoder {
  const formats = formatNames
    .map((name) => BarcodeFormat[name as keyof typeof BarcodeFormat])
    .filter((format) => format !== undefined)
  const hints = new Map<DecodeHintType, unknown>([
    [DecodeHintType.POSSIBLE_FORMATS, formats],
    [DecodeHintType.TRY_HARDER, true],
  ])
  const reader = new BrowserMultiFormatReader(hints)
  return {
    decodeFromStream: (stream, video, onText) =>
      reader.decodeFromStream(stream, video, (result) => onText(result ? result.getText() : null)),
  }
}
