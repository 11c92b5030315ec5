// Where a goods photo is loaded from. Inside the shell an https photo goes
// through the shell's picture scheme, which stops a load that is too large
// or too slow; the engine itself would read any answer to its end. A data:
// picture is already here, and is shown when its header declares a size the
// shell would let through (kept copies made before that bound included);
// any other link shows no picture.
import { insideShell } from '../shell/invoke'
import { checkServiceLink } from '../wire/serviceLink'
import { dataPictureAllowed } from '../wire/dataPicture'

const PICTURE_SCHEME_URL = 'picture://localhost/?url='

/** The address to show the picture from, or none when it is not to be shown. */
export function pictureSource(imageUrl: string | null | undefined): string | undefined {
  if (!imageUrl) return undefined
  const start = imageUrl.slice(0, 32).toLowerCase()
  // The demo draws its goods itself; the service's drawings never get here,
  // refused where its answer is read, and a drawing is painted at its box's size.
  if (start.startsWith('data:image/svg+xml')) return imageUrl
  if (start.startsWith('data:image/')) return dataPictureAllowed(imageUrl) ? imageUrl : undefined
  const link = checkServiceLink(imageUrl, globalThis.location.href).url
  if (!link) return undefined
  return insideShell() ? `${PICTURE_SCHEME_URL}${encodeURIComponent(link.href)}` : link.href
}
