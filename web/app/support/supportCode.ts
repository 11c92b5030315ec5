// The support code: claimed from the service on every connect, kept in settings.
import { getOrCreateDeviceId } from '../auth/deviceId'
import { onPush, sendMessage, type Reply } from '../realtime'
import { saveWorkSettings } from '../settings/persistence'
import { useSettingsStore } from '../settings/settingsStore'
import { deviceCode } from './deviceCode'

let stopListening: (() => void) | null = null

function onClaimAnswer(answer: Reply): void {
  if (answer.error) {
    console.warn('[поддержка] код устройства не выдан:', answer.error)
    return
  }
  const code = typeof answer.code === 'string' ? answer.code : ''
  const settings = useSettingsStore()
  if (!code || code === settings.support.code) return
  console.log(`[поддержка] код устройства: ${code}`)
  settings.applySettings({ support: { code } })
  saveWorkSettings().catch((e) => console.warn('[поддержка] настройки не сохранены:', e))
}

export async function listenSupportCode(): Promise<void> {
  stopSupportCode()
  stopListening = onPush('claimSupportCode.result', onClaimAnswer)
  const deviceId = await getOrCreateDeviceId()
  sendMessage('claimSupportCode', {
    code: useSettingsStore().support.code || '',
    deviceId,
    deviceCode: deviceCode(deviceId),
  })
}

export function stopSupportCode(): void {
  stopListening?.()
  stopListening = null
}
