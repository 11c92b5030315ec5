// The label host: serves label files over HTTPS on loopback, as the service's
// file host does, with a certificate the test run makes and trusts itself.
import { createServer } from 'node:https'
import { Buffer } from 'node:buffer'
import { clearTimeout, setTimeout } from 'node:timers'

const HOST = '127.0.0.1'

/**
 * files: path -> {status = 200, base64 | text | streamBytes, contentType,
 * delayMs}; every request is recorded (method and path) whether or not a file
 * answers it. streamBytes: a PDF header followed by zeros up to that size,
 * made as it is sent, with its length declared unless `chunked`.
 */
function stream(res, file) {
  const headers = { 'content-type': file.contentType ?? 'application/pdf' }
  if (!file.chunked) headers['content-length'] = String(file.streamBytes)
  res.writeHead(file.status ?? 200, headers)
  const piece = Buffer.alloc(1024 * 1024)
  Buffer.from('%PDF-1.4\n').copy(piece)
  let left = file.streamBytes
  const more = () => {
    while (left > 0 && !res.destroyed) {
      const part = piece.subarray(0, Math.min(left, piece.length))
      left -= part.length
      if (left === 0) return res.end(part)
      if (!res.write(part)) return res.once('drain', more)
      piece.fill(0, 0, 16)
    }
  }
  more()
}

export async function startLabelHost({ key, cert, port = 0 }) {
  let files = new Map()
  let requests = []
  const timers = new Set()

  const server = createServer({ key, cert }, (req, res) => {
    const path = new URL(req.url ?? '/', `https://${HOST}`).pathname
    requests.push({ method: req.method, path })
    const file = files.get(path)
    const answer = () => {
      if (!file) {
        res.writeHead(404, { 'content-type': 'text/plain' })
        return res.end('not found')
      }
      if (file.streamBytes !== undefined) return stream(res, file)
      const body =
        file.base64 !== undefined ? Buffer.from(file.base64, 'base64') : Buffer.from(file.text ?? '')
      res.writeHead(file.status ?? 200, {
        'content-type': file.contentType ?? 'application/pdf',
      })
      res.end(body)
    }
    if (!file?.delayMs) return answer()
    const timer = setTimeout(() => {
      timers.delete(timer)
      answer()
    }, file.delayMs)
    timers.add(timer)
  })
  await new Promise((resolve, reject) => {
    server.once('error', reject)
    server.listen(port, HOST, resolve)
  })
  const host = `${HOST}:${server.address().port}`

  return {
    /** The host as the deployment values name it: "127.0.0.1:PORT". */
    host,
    url: `https://${host}`,
    setFiles(given) {
      files = new Map([...files, ...Object.entries(given)])
    },
    requests: () => requests.map((r) => ({ ...r })),
    reset() {
      files = new Map()
      requests = []
      for (const timer of timers) clearTimeout(timer)
      timers.clear()
    },
    async close() {
      for (const timer of timers) clearTimeout(timer)
      timers.clear()
      server.closeAllConnections()
      await new Promise((resolve) => server.close(() => resolve()))
    },
  }
}
