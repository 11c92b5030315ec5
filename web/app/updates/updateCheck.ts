// Whether a newer desktop build waits in the download folder, and the link to it.
import { reactive } from 'vue'
import { deployment, webOrigin } from '../config'
import { invoke } from '../shell/invoke'
import { arch, platform } from '../shell/os'
import { fetchLimitedText } from '../wire/limitedFetch'
import { APP_VERSION, cleanVersion, isNewerVersion } from './version'

export const DOWNLOAD_PATH = '/docs/download/desktop'

type Platform = 'macos' | 'windows' | 'linux'

export interface UpdateState {
  newVersion: string | null
  updateNote: string | null
}

export const updateState = reactive<UpdateState>({ newVersion: null, updateNote: null })

const TRANSLATED_NOTE =
  'Сейчас установлена сборка для компьютеров с процессором Intel, а у вас процессор Apple — из-за этого приложение работает медленнее. Скачаем сборку для вашего процессора: в открывшемся окне перетащите приложение в «Программы» и подтвердите замену.'

export function downloadFolder(): string {
  return `${webOrigin(deployment.webHost)}${DOWNLOAD_PATH}`
}

function desktopPlatform(): Platform | null {
  const name = platform()
  if (name === 'macos' || name === 'windows' || name === 'linux') return name
  console.warn('[appUpdate] неизвестная десктоп-платформа:', name)
  return null
}

async function runsTranslated(): Promise<boolean> {
  try {
    return (await invoke<boolean>('running_translated')) === true
  } catch {
    return false
  }
}

async function macVariant(): Promise<string> {
  const onApple = arch() === 'aarch64' || (await runsTranslated())
  return onApple ? 'macos-arm64' : 'macos-intel'
}

export function versionFiles(name: Platform | null, macVariantName: string): string[] {
  if (!name) return ['version.txt']
  const files = name === 'macos' ? [`version-${macVariantName}.txt`] : []
  return [...files, `version-${name}.txt`, 'version.txt']
}

/** A version file holds one version number; anything much longer is no version file. */
const VERSION_FILE_LIMITS = { maxBytes: 4 * 1024, timeoutMs: 10_000 }

async function readVersionFile(file: string): Promise<string> {
  const answer = await fetchLimitedText(`${downloadFolder()}/${file}`, VERSION_FILE_LIMITS, {
    cache: 'no-store',
  })
  return answer.text.trim()
}

/** The first version file with text decides; none newer than this build means no update. */
export async function findNewVersion(files: readonly string[]): Promise<string | null> {
  for (const file of files) {
    let text: string
    try {
      text = await readVersionFile(file)
    } catch (e) {
      console.warn(`[appUpdate] проверка версии не удалась (${file}):`, e)
      continue
    }
    if (!text) continue
    const version = cleanVersion(text)
    return version && isNewerVersion(version, APP_VERSION) ? version : null
  }
  return null
}

function platformOrNone(): Platform | null {
  try {
    return desktopPlatform()
  } catch {
    return null
  }
}

let checking: Promise<void> | null = null

/** Runs once per page; later calls share the first run. */
export function checkForUpdate(): Promise<void> {
  if (!checking) checking = runCheck()
  return checking
}

async function runCheck(): Promise<void> {
  const name = platformOrNone()
  const variant = name === 'macos' ? await macVariant().catch(() => 'macos-intel') : ''
  updateState.newVersion = await findNewVersion(versionFiles(name, variant))
  updateState.updateNote = name === 'macos' && (await runsTranslated()) ? TRANSLATED_NOTE : null
}

/** The installer for this computer, with the new version appended; the folder itself when unknown. */
export async function updateDownloadUrl(): Promise<string> {
  const folder = downloadFolder()
  try {
    const name = platform()
    const cpu = arch()
    let file: string
    if (name === 'macos') file = `varnoket-mobile-latest-${await macVariant()}.dmg`
    else if (name === 'windows') file = 'varnoket-mobile-latest-windows-x64.exe'
    else if (name === 'linux')
      file = `varnoket-mobile-latest-${cpu === 'aarch64' ? 'linux-arm64' : 'linux-x64'}.AppImage`
    else return `${folder}/`
    const version = updateState.newVersion
    return version ? `${folder}/${file}?v=${encodeURIComponent(version)}` : `${folder}/${file}`
  } catch {
    return `${folder}/`
  }
}
