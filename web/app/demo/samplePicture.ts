// The sample goods' pictures: a small drawing of a box with the good's label,
// made on the page so that the demo needs no image host.

export function samplePicture(label: string, hue: number): string {
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="120" height="120" viewBox="0 0 120 120">` +
    `<rect width="120" height="120" fill="hsl(${hue}, 55%, 88%)"/>` +
    `<rect x="18" y="34" width="84" height="56" rx="6" fill="hsl(${hue}, 45%, 62%)"/>` +
    `<line x1="18" y1="62" x2="102" y2="62" stroke="hsl(${hue}, 40%, 45%)" stroke-width="3"/>` +
    `<text x="60" y="26" text-anchor="middle" dominant-baseline="middle" font-family="sans-serif" ` +
    `font-size="16" fill="hsl(${hue}, 40%, 35%)">${label}</text></svg>`
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`
}
