// The start of the application behind the splash: settings, theme, the first
// credential, the connection (or the demo that was playing), then the first
// screen.
import type { Router } from 'vue-router'
import { newestAccount, loadAccounts } from '../accounts/savedAccounts'
import { useAuthStore } from '../auth/authStore'
import { deleteDeviceCredentials, loadDeviceJwt } from '../auth/credentials'
import { demoToResume } from '../demo/demoAfterRecovery'
import { resumeDemo } from '../demo/demoSession'
import { connectSocket, setAnonJwt, startAnonymousSession } from '../realtime'
import { loadWorkSettings } from '../settings/persistence'
import { useSettingsStore } from '../settings/settingsStore'
import { useFrameStore } from './frameStore'

export const CREDENTIALS_READ_LIMIT_MS = 4000

/** The file's device token, or none when the read fails or takes longer than the limit. */
export async function readDeviceJwtWithin(limitMs: number): Promise<string | null> {
  let timer: ReturnType<typeof setTimeout> | undefined
  const late = new Promise<null>((resolve) => {
    timer = setTimeout(() => resolve(null), limitMs)
  })
  try {
    return await Promise.race([loadDeviceJwt().catch(() => null), late])
  } finally {
    clearTimeout(timer)
  }
}

async function loadSettingsAndTheme(): Promise<void> {
  const settings = useSettingsStore()
  try {
    await loadWorkSettings()
  } catch {
    // The defaults stay in force.
  }
  settings.setThemeMode(settings.themeMode)
}

async function connectFirstCredential(): Promise<void> {
  const frame = useFrameStore()
  const newest = newestAccount(loadAccounts())
  if (newest) {
    // Saved accounts hold their own tokens; the file's pair must not outlive them.
    await deleteDeviceCredentials().catch(() => {})
    setAnonJwt(newest.deviceJwt, true)
    frame.splashStatus = 'Подключение...'
    connectSocket()
    return
  }
  const stored = await readDeviceJwtWithin(CREDENTIALS_READ_LIMIT_MS)
  if (stored) {
    useAuthStore().setDeviceJwt(stored)
    frame.splashStatus = 'Подключение...'
    connectSocket()
    return
  }
  frame.splashStatus = 'Получение токена...'
  // Without a token the first screen opens unconnected; the token is asked
  // for again in the background.
  await startAnonymousSession()
}

export async function startApplication(router: Router): Promise<void> {
  const frame = useFrameStore()
  // Settled before anything is awaited: a plain start forgets an old demo's
  // copy at once.
  demoToResume()
  try {
    frame.splashStatus = 'Загрузка настроек...'
    await loadSettingsAndTheme()
    frame.splashStatus = 'Проверка авторизации...'
    // A demo the window's trouble cut off goes on where it was, as a worker's work does.
    if (!(await resumeDemo())) await connectFirstCredential()
  } catch (e) {
    console.warn('[app] запуск продолжается после сбоя:', e)
  }
  // The first navigation must have ended, or a replace with "/" would count
  // as a repeat of the start location and skip the guard.
  await router.isReady().catch(() => {})
  await router.replace('/')
  frame.ready = true
}
