export { startService } from './service.js'
export { signToken, verifyToken } from './tokens.js'
export { makeTestPki } from './testPki.js'
export { labelPdf } from './labelPdf.js'
