// Which label links may be downloaded: those the rule for the service's links
// lets through (the shell's HTTP client reaches nothing but https anyway),
// and only from the service's own hosts.
import { deployment } from '../config'
import { checkServiceLink, type ServiceLinkRefusal } from '../wire/serviceLink'

/** A configured host as the shell's scope holds it: lower case, a port only when not 443. */
function hostOf(configured: string): string {
  if (!/^[a-z][a-z0-9+.-]*:\/\//i.test(configured)) return configured.toLowerCase()
  try {
    return new URL(configured).host.toLowerCase()
  } catch {
    return configured.toLowerCase()
  }
}

/** The hosts labels may come from: the service's web host, its file host and the label host. */
export function serviceHosts(): string[] {
  return [deployment.webHost, deployment.fileHost, deployment.labelHost].filter((h) => h !== '').map(hostOf)
}

const REFUSED_LINK: Record<ServiceLinkRefusal, (text: string) => string> = {
  unreadable: (text) => `Ссылку на этикетку не удалось разобрать: ${text}`,
  scheme: (text) =>
    `Ссылка на этикетку пришла с непонятной схемой (${text}) — печатать по такой нельзя, передайте в поддержку`,
  userInfo: (text) =>
    `Ссылка на этикетку содержит имя пользователя (${text}) — печатать по такой нельзя, передайте в поддержку`,
}

export type LabelUrlCheck = { url: string; error?: undefined } | { url?: undefined; error: string }

/** Resolves a label link against the service's web origin and checks it against the rules. */
export function checkLabelUrl(
  url: string,
  base: string,
  hosts: readonly string[] = serviceHosts(),
): LabelUrlCheck {
  const text = url.trim()
  if (!text) return { error: 'Сервер не дал ссылку на этикетку' }
  const link = checkServiceLink(text, base)
  if (!link.url) return { error: REFUSED_LINK[link.refusal](text) }
  const parsed = link.url
  const host = parsed.host.toLowerCase()
  if (!hosts.includes(host)) {
    return {
      error: `Домен ${host} не разрешен в приложении — этикетку по такой ссылке не скачать, нужна новая сборка. Передайте в поддержку`,
    }
  }
  return { url: parsed.href }
}
