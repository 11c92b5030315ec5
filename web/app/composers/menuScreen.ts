// The start screen: the document types this account works with, the role
// question, the welcome and the end of the shift.
import { computed, onBeforeUnmount, onMounted, reactive, ref } from 'vue'
import { useRoute, useRouter } from 'vue-router'
import { useAuthStore } from '../auth/authStore'
import { endDemo } from '../demo/demoSession'
import { documentTypeOffered, isStandalone } from '../documents/accountMode'
import { useDocumentStore } from '../documents/documentStore'
import { useRolesStore } from '../documents/rolesStore'
import { vibrateTripleLight } from '../sounds/haptics'
import { playGreetingChime } from '../sounds/soundEngine'
import { exitTexts } from './exitTexts'
import { greetingText } from './greeting'
import { automaticPicker, type PickerMode } from './rolePicker'
import { isDemoMode } from '../realtime'

export interface MenuCard {
  icon: string
  name: string
  type: string | null
  onRequest?: boolean
  to?: string
}

const GREETING_MS = 2000

export function useMenuScreen() {
  const route = useRoute()
  const router = useRouter()
  const auth = useAuthStore()
  const documents = useDocumentStore()
  const rolesStore = useRolesStore()
  const greeting = ref<string | null>(null)
  const exitOpen = ref(false)
  const switchOpen = ref(false)
  let greetingTimer: ReturnType<typeof setTimeout> | null = null

  const demo = computed(() => isDemoMode())
  const demoLocked = computed(() => demo.value && route.query.locked === 'demo')
  const standalone = computed(() => isStandalone())
  const roles = computed(() => rolesStore.state)
  const workerName = computed(() => auth.workerSession?.workerName ?? '')
  const exit = computed(() => exitTexts(demo.value, roles.value.activeRole))
  const picker = computed<PickerMode | null>(() =>
    switchOpen.value ? 'switch' : automaticPicker(roles.value),
  )

  const cards = computed<MenuCard[]>(() => {
    const onRequest = !demo.value
    const all: MenuCard[] = [
      { icon: '📥', name: 'Приемка', type: 'receiving' },
      { icon: '🛒', name: 'Заказ покупателя', type: 'order' },
      { icon: '🚚', name: 'Отгрузка', type: 'shipment' },
      { icon: '🔄', name: 'Перемещение', type: 'transfer', onRequest },
      { icon: '↩️', name: 'Возврат покупателя', type: 'customer_return', onRequest },
      { icon: '🛍️', name: 'Маркетплейсы', type: null, to: '/marketplaces' },
    ]
    return all.filter((card) => (card.type ? documentTypeOffered(card.type) : !isStandalone()))
  })

  function count(card: MenuCard): number {
    return card.type
      ? documents.documents.filter((d) => d.type === card.type && d.status !== 'completed').length
      : 0
  }

  function openCard(card: MenuCard) {
    if (card.to) return void router.push(card.to)
    if (card.onRequest) return void router.push('/contact')
    if (!card.type) return
    documents.selectedType = card.type
    void router.push('/documents')
  }

  function openRoleSwitch() {
    if (roles.value.roles.length >= 2) switchOpen.value = true
  }

  async function endShift() {
    exitOpen.value = false
    auth.reset()
    if (demo.value) {
      endDemo()
      await router.replace('/device-auth')
      return
    }
    await router.replace('/quick-login')
  }

  onMounted(() => {
    if (route.query.welcome !== '1') return
    greeting.value = greetingText(new Date().getHours(), workerName.value)
    greetingTimer = setTimeout(() => (greeting.value = null), GREETING_MS)
    playGreetingChime()
    void vibrateTripleLight()
    void router.replace({ path: route.path, query: {} })
  })
  onBeforeUnmount(() => {
    if (greetingTimer) clearTimeout(greetingTimer)
  })

  return reactive({
    greeting,
    exitOpen,
    switchOpen,
    demo,
    demoLocked,
    standalone,
    roles,
    workerName,
    exit,
    picker,
    cards,
    count,
    openCard,
    openRoleSwitch,
    endShift,
  })
}
