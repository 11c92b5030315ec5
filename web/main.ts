// The program's page: the application's parts and its screens, plugged
// together and mounted.
import { createApp } from 'vue'
import { createPinia } from 'pinia'
import App from './views/App.vue'
import { installApplication } from './app/wiring/install'
import { hearPageKeys } from './app/keyboard/pageKeys'
import { checkKeptWork, localWorkDamaged } from './app/storage/keptWorkCheck'
import { deviceIdWasStored } from './app/auth/deviceId'
import { installScreenParts } from './views/screenParts'
import { router } from './views/router'
import './app/frame/theme.css'

// Before anything at start writes to localStorage.
const localDamaged = localWorkDamaged()

// The build is the desktop one from the first moment, before anything renders.
document.documentElement.dataset.appTarget = 'desktop'

// Before any screen listens: the scan rule hears every key of the page.
hearPageKeys()

const app = createApp(App).use(createPinia()).use(router)
installScreenParts()
void installApplication((route) => void router.replace(route)).then(() => app.mount('#app'))
void checkKeptWork(localDamaged, deviceIdWasStored)
