// The service's registry of print points: what printerRegister, printerList
// and printerForget answer. A point is one printer of one workplace (device
// id and system name); a workplace may hold two.

export const MAX_PRINTERS_PER_POINT = 2

export function printPointRegistry() {
  let points = []
  let next = 1

  function register(p, now = Date.now()) {
    const name = typeof p?.name === 'string' ? p.name : ''
    if (!name) return { error: 'bad-request', message: 'name is required' }
    const deviceId = typeof p?.deviceId === 'string' ? p.deviceId : ''
    const fields = {
      name,
      comment: typeof p?.comment === 'string' ? p.comment : '',
      format: { widthMm: p?.format?.widthMm, heightMm: p?.format?.heightMm },
      purpose: p?.purpose,
      deviceId,
      deviceName: p?.deviceName,
      lastSeenAt: now,
    }
    const same = points.find((point) => point.deviceId === deviceId && point.name === name)
    if (same) {
      Object.assign(same, fields)
      return { printerId: same.printerId }
    }
    if (points.filter((point) => point.deviceId === deviceId).length >= MAX_PRINTERS_PER_POINT) {
      return {
        error: 'limit',
        errorCode: 'limit-printers-per-point',
        message: 'two printers per workplace',
      }
    }
    const point = { printerId: `pp-${next++}`, ...fields }
    points.push(point)
    return { printerId: point.printerId }
  }

  function list() {
    return {
      printers: points.map(({ printerId, name, comment, format, purpose, lastSeenAt }) => ({
        printerId,
        name,
        comment,
        format: { ...format },
        purpose,
        lastSeenAt,
      })),
    }
  }

  function forget(p) {
    const before = points.length
    points = points.filter((point) => point.printerId !== p?.printerId)
    return points.length < before ? {} : { error: 'not-found', message: '' }
  }

  return {
    register,
    list,
    forget,
    /** Every point with its device, as tests set or read them. */
    points: () => points.map((point) => ({ ...point, format: { ...point.format } })),
    setPoints(given) {
      points = given.map((point) => ({ ...point, format: { ...point.format } }))
    },
    reset() {
      points = []
      next = 1
    },
  }
}
