// Work put off until the frame being drawn is out, so that it gets a frame
// of its own instead of lengthening that one.

/** Runs the work once the next frame has been drawn; the returned function cancels it. */
export function afterFrame(work: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(work, 0)
  })
  return () => {
    cancelAnimationFrame(frame)
    clearTimeout(timer)
  }
}
