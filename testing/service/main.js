#!/usr/bin/env node
// Starts the stand-in on loopback: `node main.js [port]` or PORT=...; 0 picks
// a free port. Prints the port it listens on.
import { startService } from './service.js'

const given = process.argv[2] ?? process.env.PORT ?? '0'
const port = Number(given)
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`bad port: ${given}`)
  process.exit(2)
}
const service = await startService({ port })
console.log(service.port)
const stop = () => service.close().then(() => process.exit(0))
process.on('SIGINT', stop)
process.on('SIGTERM', stop)
