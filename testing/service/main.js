#!/usr/bin/env node
// Starts the stand-in on loopback: `node main.js [port]` or PORT=...; 0 picks
// a free port. Prints the port it listens on. Its signing key lives in
// `.secret` beside this file, so a restarted stand-in accepts the tokens it
// issued before, as the real service does.
import { readFileSync, writeFileSync } from 'node:fs'
import { startService } from './service.js'
import { newSecret } from './tokens.js'

const given = process.argv[2] ?? process.env.PORT ?? '0'
const port = Number(given)
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`bad port: ${given}`)
  process.exit(2)
}

function keptSecret() {
  const file = new URL('.secret', import.meta.url)
  try {
    const kept = readFileSync(file)
    if (kept.length >= 32) return kept
  } catch {
    // None yet: made below.
  }
  const secret = newSecret()
  writeFileSync(file, secret, { mode: 0o600 })
  return secret
}

const service = await startService({ port, secret: keptSecret() })
console.log(service.port)
const stop = () => service.close().then(() => process.exit(0))
process.on('SIGINT', stop)
process.on('SIGTERM', stop)
