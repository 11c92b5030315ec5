// Where long lists were left: the newest 30 places, none for the top.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { rememberedScroll, rememberScroll, restoreScroll, SCROLL_MEMORY_MAX } from './scrollMemory'

afterEach(() => vi.useRealTimers())

describe('scroll memory', () => {
  it('keeps the newest places; remembering again makes a place newest; 0 forgets it', () => {
    for (let i = 0; i <= SCROLL_MEMORY_MAX; i++) rememberScroll(`/list/${i}`, 100 + i)
    expect(rememberedScroll('/list/0')).toBeUndefined()
    expect(rememberedScroll('/list/1')).toBe(101)
    rememberScroll('/list/1', 500)
    rememberScroll('/list/extra', 10)
    expect(rememberedScroll('/list/1')).toBe(500)
    expect(rememberedScroll('/list/2')).toBeUndefined()
    rememberScroll('/list/1', 0)
    expect(rememberedScroll('/list/1')).toBeUndefined()
  })

  it('applies the offset each frame while the list grows, limited to what can scroll', async () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'performance'] })
    const root = document.createElement('div')
    const scroller = document.createElement('div')
    scroller.className = 'vue-recycle-scroller'
    root.append(scroller)
    let height = 300
    Object.defineProperty(scroller, 'scrollHeight', { get: () => height })
    Object.defineProperty(scroller, 'clientHeight', { get: () => 200 })
    const set = vi.fn()
    Object.defineProperty(scroller, 'scrollTop', { set, get: () => 0 })
    restoreScroll(root, 900)
    vi.advanceTimersToNextFrame()
    expect(set).toHaveBeenLastCalledWith(100)
    height = 2000
    vi.advanceTimersToNextFrame()
    expect(set).toHaveBeenLastCalledWith(900)
    vi.advanceTimersByTime(2000)
    expect(set).toHaveBeenCalledTimes(2)
  })
})
