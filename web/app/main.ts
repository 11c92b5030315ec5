import { createApp } from 'vue'
import { createPinia } from 'pinia'
import App from './App.vue'
import { router } from './router'
import { configureAuthCollaborators } from './auth/collaborators'
import { authRealtimeHooks } from './auth/realtimeWiring'
import { writeAccountMode } from './documents/accountMode'
import { configureRealtime } from './realtime'
import './frame/theme.css'

// The build is the desktop one from the first moment, before anything renders.
document.documentElement.dataset.appTarget = 'desktop'

const app = createApp(App).use(createPinia()).use(router)
configureRealtime(authRealtimeHooks((route) => void router.replace(route)))
configureAuthCollaborators({
  storeAccountMode: (moysklad) => writeAccountMode({ moysklad: moysklad !== false }),
})
app.mount('#app')
