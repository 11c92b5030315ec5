// The credentials file "credentials.dat": the device token and the refresh
// token kept when no saved account holds them. Inside the host it is a store
// file of the shell; in a plain browser local storage keys of the same names
// take its place.
import { ref } from 'vue'
import { insideShell } from '../shell/invoke'
import { heldStore } from '../shell/heldStore'

const FILE = 'credentials.dat'
export const DEVICE_JWT_KEY = 'device_jwt'
export const REFRESH_TOKEN_KEY = 'refresh_token'

const held = heldStore(FILE)
let setAsideAsked = false

/** The file could not be read at this start and was set aside: the saved sign-in is gone. */
export const savedSignInUnreadable = ref(false)

async function credentialsFile() {
  const file = await held.open()
  if (!setAsideAsked) {
    setAsideAsked = true
    if (await file.setAside().catch(() => null)) savedSignInUnreadable.value = true
  }
  return file
}

async function read(key: string): Promise<string | null> {
  try {
    if (!insideShell()) return globalThis.localStorage.getItem(key)
    const value = await (await credentialsFile()).get<unknown>(key)
    return typeof value === 'string' ? value : null
  } catch {
    return null
  }
}

async function write(key: string, value: string): Promise<void> {
  if (!insideShell()) {
    globalThis.localStorage.setItem(key, value)
    return
  }
  const file = await credentialsFile()
  await file.set(key, value)
  await file.save()
}

async function remove(key: string): Promise<void> {
  try {
    if (!insideShell()) {
      globalThis.localStorage.removeItem(key)
      return
    }
    const file = await credentialsFile()
    await file.delete(key)
    await file.save()
  } catch {
    // A clear that fails leaves a token the service refuses anyway.
  }
}

export const saveDeviceJwt = (token: string) => write(DEVICE_JWT_KEY, token)
export const loadDeviceJwt = () => read(DEVICE_JWT_KEY)
export const clearDeviceJwt = () => remove(DEVICE_JWT_KEY)
export const saveRefreshToken = (token: string) => write(REFRESH_TOKEN_KEY, token)
export const loadRefreshToken = () => read(REFRESH_TOKEN_KEY)
export const clearRefreshToken = () => remove(REFRESH_TOKEN_KEY)

/** Deletes both tokens of the credentials file; never fails. */
export async function deleteDeviceCredentials(): Promise<void> {
  await clearDeviceJwt()
  await clearRefreshToken()
}

/** Forgets the held handle; for tests. */
export function forgetCredentialsFile(): void {
  held.forget()
  setAsideAsked = false
  savedSignInUnreadable.value = false
}
