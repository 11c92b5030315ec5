// Where the service lives. Inside the desktop shell the host places these
// values in the page before it runs (from its compiled-in configuration,
// which environment variables may override); in a plain browser they come
// from the Vite build's variables, else from the same configuration file.
import compiled from '../../config/deployment.json'

export interface Deployment {
  /** The realtime connection's URL (an https origin). */
  serviceUrl: string
  /** The service's web host, a host name without a scheme. */
  webHost: string
  /** The service's file host. */
  fileHost: string
  /** The outside host that labels may also come from. */
  labelHost: string
}

type PageGlobals = { __VARNOKET_DEPLOYMENT__?: Partial<Deployment> }

function text(value: unknown, fallback: string): string {
  return typeof value === 'string' && value !== '' ? value : fallback
}

/** The values in force, read once: the host's first, then the build's, then the file's. */
export function readDeployment(
  fromHost: Partial<Deployment> | undefined,
  env: Record<string, unknown>,
): Deployment {
  const h = fromHost ?? {}
  return {
    serviceUrl: text(h.serviceUrl, text(env.VITE_SERVICE_URL, compiled.serviceUrl)),
    webHost: text(h.webHost, text(env.VITE_WEB_HOST, compiled.webHost)),
    fileHost: text(h.fileHost, text(env.VITE_FILE_HOST, compiled.fileHost)),
    labelHost: text(h.labelHost, text(env.VITE_LABEL_HOST, compiled.labelHost)),
  }
}

export const deployment: Deployment = readDeployment(
  (globalThis as PageGlobals).__VARNOKET_DEPLOYMENT__,
  import.meta.env,
)

/**
 * The service's web host as an origin. It is configured as a bare host name
 * reached over https; a value with a scheme (a local stand-in) keeps its own.
 */
export function webOrigin(host: string): string {
  const withScheme = /^[a-z][a-z0-9+.-]*:\/\//i.test(host) ? host : `https://${host}`
  try {
    return new URL(withScheme).origin
  } catch {
    return withScheme
  }
}
