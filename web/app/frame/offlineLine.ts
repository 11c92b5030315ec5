// The frame's line about a service it cannot reach, shared with the screens'
// own strip: laid over a screen that says "Нет связи" in its strip, the two
// lines about one loss hid each other. A screen with the strip shows the
// frame's line in it; the frame shows it alone only over other screens.
import { reactive } from 'vue'

export const offlineLine = reactive({
  /** Shown now, past the wait that keeps a short loss quiet. */
  visible: false,
  text: '',
  /** Screens' strips on screen now. */
  strips: 0,
})
