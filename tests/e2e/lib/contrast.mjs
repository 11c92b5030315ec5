// Text contrast on the screen as drawn: every visible element with text of
// its own, its colour against the colours of the boxes behind it, by the
// WCAG 2 formula. Large text (24 px, or 18.66 px bold) needs 3:1, other text
// 4.5:1; a disabled control needs none. Answers the texts that fall short.
export const LOW_CONTRAST = `
  const parse = (c) => {
    const m = c.match(/rgba?\\(([^)]+)\\)/)
    if (!m) return null
    const [r, g, b, a = 1] = m[1].split(/[ ,\\/]+/).filter(Boolean).map(Number)
    return { r, g, b, a }
  }
  const over = (top, under) => ({
    r: top.r * top.a + under.r * (1 - top.a),
    g: top.g * top.a + under.g * (1 - top.a),
    b: top.b * top.a + under.b * (1 - top.a),
    a: 1,
  })
  const luminance = ({ r, g, b }) => {
    const f = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4)
    return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b)
  }
  const behind = (el) => {
    const layers = []
    for (let e = el; e; e = e.parentElement) {
      const bg = parse(getComputedStyle(e).backgroundColor)
      if (bg && bg.a > 0) layers.push(bg)
      if (bg && bg.a === 1) break
    }
    let colour = { r: 255, g: 255, b: 255, a: 1 }
    for (const layer of layers.reverse()) colour = over(layer, colour)
    return colour
  }
  const short = []
  for (const el of document.querySelectorAll('#app *')) {
    const own = [...el.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent.trim()).join(' ').trim()
    if (!/[\\p{L}\\p{N}]/u.test(own) || el.closest(':disabled, [aria-disabled="true"]')) continue
    const style = getComputedStyle(el)
    const box = el.getBoundingClientRect()
    if (box.width === 0 || box.height === 0 || style.visibility !== 'visible' || Number(style.opacity) === 0) continue
    const text = parse(style.color)
    const ground = behind(el)
    const ink = over(text, ground)
    const [hi, lo] = [luminance(ink), luminance(ground)].sort((x, y) => y - x)
    const ratio = (hi + 0.05) / (lo + 0.05)
    const size = parseFloat(style.fontSize)
    const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700)
    if (ratio < (large ? 3 : 4.5))
      short.push({ text: own.slice(0, 40), ratio: Math.round(ratio * 100) / 100, color: style.color, cls: el.className })
  }
  return short`
