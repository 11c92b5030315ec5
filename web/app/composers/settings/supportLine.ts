// The support line of the settings' about block.
import { APP_VERSION } from '../../updates/version'

export function supportLine(code: string, platformLabel: string, version = APP_VERSION): string {
  return `${code ? `Код ${code} · ` : ''}${platformLabel} · v${version}`
}
