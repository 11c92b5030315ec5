import { createApp } from 'vue'
import { createPinia } from 'pinia'
import App from './App.vue'
import { router } from './router'
import { authRealtimeHooks } from './auth/realtimeWiring'
import { configureRealtime } from './realtime'
import { installDocuments } from './documents/install'
import { installLists } from './lists/install'
import { installQueue } from './queue/install'
import './frame/theme.css'

// The build is the desktop one from the first moment, before anything renders.
document.documentElement.dataset.appTarget = 'desktop'

const app = createApp(App).use(createPinia()).use(router)
configureRealtime(authRealtimeHooks((route) => void router.replace(route)))
installDocuments()
installLists()
// The send queue's durable copy is back in place before any screen reads it.
void installQueue().then(() => app.mount('#app'))
