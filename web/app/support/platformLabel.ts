// A short name of the platform and processor for the information line.

const PLATFORMS: Record<string, { name: string; cpus: Record<string, string> }> = {
  macos: { name: 'macOS', cpus: { aarch64: 'arm64', x86_64: 'Intel' } },
  windows: { name: 'Windows', cpus: { aarch64: 'arm64', x86_64: 'x64', x86: 'x86', i686: 'x86' } },
  linux: { name: 'Linux', cpus: { aarch64: 'arm64', x86_64: 'x64', x86: 'x86', i686: 'x86' } },
  android: { name: 'Android', cpus: { aarch64: 'arm64', arm: 'armv7', x86_64: 'x86_64', x86: 'x86' } },
  ios: { name: 'iOS', cpus: { aarch64: 'arm64' } },
}

export const UNKNOWN_PLATFORM_LABEL = 'Десктоп'

export function platformLabelOf(platform: string, arch: string): string {
  const known = PLATFORMS[platform]
  if (!known) return UNKNOWN_PLATFORM_LABEL
  const cpu = known.cpus[arch]
  return cpu ? `${known.name} ${cpu}` : known.name
}

/** The label of this computer; "Десктоп" when the shell cannot say. */
export function platformLabel(read: { platform(): string; arch(): string }): string {
  try {
    return platformLabelOf(read.platform(), read.arch())
  } catch {
    return UNKNOWN_PLATFORM_LABEL
  }
}
