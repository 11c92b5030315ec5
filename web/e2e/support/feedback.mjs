// The workplace answers a scan with a feedback line that stays two seconds.
// On a busy computer a test that looks for it on screen may look after it has
// gone, so the page itself keeps every text the line showed, however briefly.

/** From now on `window.__feedback` lists every text the feedback line shows; what it held before is dropped. */
export async function recordFeedback(page) {
  await page.evaluate(() => {
    const w = globalThis
    w.__feedback = []
    w.__feedbackWatch ??= new w.MutationObserver(() => {
      const text = w.document.querySelector('[data-test="feedback"]')?.textContent.trim()
      if (text && text !== w.__feedback.at(-1)) w.__feedback.push(text)
    })
    w.__feedbackWatch.observe(w.document, { childList: true, subtree: true, characterData: true })
  })
}

/** The texts the feedback line showed since recordFeedback. */
export function feedbackShown(page) {
  return page.evaluate(() => globalThis.__feedback)
}

/** Waits until the feedback line has shown a text containing `text` since recordFeedback. */
export async function waitForFeedback(page, text, timeout = 60000) {
  try {
    await page.waitForFunction((want) => globalThis.__feedback.some((t) => t.includes(want)), text, {
      timeout,
    })
  } catch (e) {
    throw new Error(`${e.message}; the feedback showed ${JSON.stringify(await feedbackShown(page))}`, {
      cause: e,
    })
  }
}
