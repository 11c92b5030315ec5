// Types of the stand-in's signature check, for the tests that exercise it alone.
import type { SignRequest } from './index.js'

export function verifySignature(
  pki: string | null,
  request: SignRequest,
  signatureBase64: string,
): { verified: boolean | null; reason: string | null }
