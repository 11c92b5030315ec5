// The long list draws the rows in view and a few spare ones, in the list's
// order, and finds them again after a jump or when the list gets shorter.
import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import { h, nextTick } from 'vue'
import FixedRowList from './FixedRowList.vue'

const SIZE = 50
const VIEW = 200
const items = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `p${i}` }))

function mountList(count: number) {
  const wrapper = mount(FixedRowList<{ id: string }>, {
    props: { items: items(count), itemSize: SIZE, keyField: 'id' },
    slots: { default: ({ item }: { item: { id: string } }) => h('span', { class: 'row' }, item.id) },
    attachTo: document.body,
  })
  Object.defineProperty(wrapper.element, 'clientHeight', { configurable: true, value: VIEW })
  return wrapper
}

const shown = (wrapper: ReturnType<typeof mountList>) => wrapper.findAll('.row').map((r) => r.text())
const ids = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => `p${from + i}`)

async function scrollTo(wrapper: ReturnType<typeof mountList>, top: number) {
  wrapper.element.scrollTop = top
  await wrapper.trigger('scroll')
}

describe('the long list', () => {
  it.each([
    { name: 'at the top: the rows in view and three spare below', top: 0, rows: ids(0, 6) },
    { name: 'in the middle: three spare on each side', top: 2000, rows: ids(37, 46) },
    { name: 'between two rows: the half-shown ones count as in view', top: 2025, rows: ids(37, 47) },
    { name: 'at the end: the last rows, none past them', top: 4800, rows: ids(93, 99) },
  ])('$name', async ({ top, rows }) => {
    const wrapper = mountList(100)
    await scrollTo(wrapper, top)
    expect(shown(wrapper)).toEqual(rows)
    wrapper.unmount()
  })

  it('a jump to an item puts its row at the top, and to the last item the list ends at it', async () => {
    const wrapper = mountList(100)
    const list = wrapper.vm as unknown as { scrollToItem(index: number): void }
    list.scrollToItem(60)
    await nextTick()
    expect(wrapper.element.scrollTop).toBe(60 * SIZE)
    expect(shown(wrapper)).toEqual(ids(57, 66))
    list.scrollToItem(500)
    await nextTick()
    expect(shown(wrapper).at(-1)).toBe('p99')
    wrapper.unmount()
  })

  it('a list that gets shorter while scrolled far down shows its rows at once', async () => {
    const wrapper = mountList(100)
    await scrollTo(wrapper, 4000)
    await wrapper.setProps({ items: items(5) })
    expect(shown(wrapper)).toEqual(ids(0, 4))
    wrapper.unmount()
  })
})
