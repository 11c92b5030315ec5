// The records that cross the bridge to the host's printing commands.

/** What the page sends with a print or a test page; purpose and orientation never travel. */
export interface LabelFormat {
  widthMm: number
  heightMm: number
  rotation: number
  fitMode: string
  offsetXMm: number
  offsetYMm: number
}

/** One system print queue as the host lists it. */
export interface Printer {
  name: string
  displayName: string
  isDefault: boolean
  /** False when the queue is paused. */
  isOnline: boolean
  /** False when the queue takes no new jobs; a host that does not say counts as taking them. */
  isAccepting?: boolean
}

export interface MediaTracking {
  option: string
  current: string
  gapChoice: string
}

export interface PageSizeInfo {
  current: string
  widthMm: number | null
  heightMm: number | null
  supportsCustom: boolean
  media: MediaTracking | null
}
