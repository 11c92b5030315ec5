// Mounting a screen alone in a test: a router that takes any path, and a
// plain list in place of the virtual one, which draws nothing without a
// layout engine.
import { mount } from '@vue/test-utils'
import { h, type Slots } from 'vue'
import { createMemoryHistory, createRouter } from 'vue-router'

export function anyPathRouter() {
  return createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: {} }] })
}

export const PlainScroller = {
  props: ['items'],
  setup:
    (props: Record<string, unknown>, { slots }: { slots: Slots }) =>
    () =>
      h(
        'div',
        (props.items as unknown[]).map((item) => slots.default?.({ item })),
      ),
}

/** Mount options for a screen that routes and draws a virtual list. */
export function listScreenGlobals() {
  return { plugins: [anyPathRouter()], stubs: { RecycleScroller: PlainScroller } }
}

/** Runs a screen module inside a mounted component, as its view does, and hands its object out. */
export function mountedScreen<T>(use: () => T, options: Parameters<typeof mount>[1] = {}): T {
  let screen!: T
  mount(
    {
      setup() {
        screen = use()
        return () => null
      },
    },
    options,
  )
  return screen
}
