import { createApp } from 'vue'
import { createPinia } from 'pinia'
import App from './App.vue'
import { router } from './router'
import { authRealtimeHooks } from './auth/realtimeWiring'
import { configureRealtime } from './realtime'
import { installAccounts } from './accounts/install'
import { checkKeptWork, localWorkDamaged } from './storage/keptWorkCheck'
import { installDocuments } from './documents/install'
import { installAssortment } from './assortment/install'
import { installLists } from './lists/install'
import { installQueue } from './queue/install'
import { installFinishing } from './finishing/install'
import { installMarking } from './marking/install'
import { installSigning } from './marking/signingInstall'
import { installScenarios } from './scenarios/install'
import { installPositionEdits } from './positions/install'
import { installWorkplace } from './workplace/install'
import { installDemo } from './demo/install'
import { installOzon } from './ozon/install'
import { configureFrameServices } from './frame/services'
import { installPrintJobJournal, startPrintJobs, stopPrintJobs } from './printing/printJobService'
import './frame/theme.css'

// Before anything at start writes to localStorage.
const localDamaged = localWorkDamaged()

// The build is the desktop one from the first moment, before anything renders.
document.documentElement.dataset.appTarget = 'desktop'

const app = createApp(App).use(createPinia()).use(router)
configureRealtime(authRealtimeHooks((route) => void router.replace(route)))
configureFrameServices({ startPrintJobs, stopPrintJobs })
installPrintJobJournal()
installDocuments()
installAssortment()
installFinishing()
// Before the queue's own delivery chores, so a late delivery is remembered first.
installMarking()
installSigning()
installScenarios()
installPositionEdits()
// After finishing's and marking's hooks, which it wraps.
installDemo()
installOzon()
// The durable copies of the send queue, scan progress and saved accounts
// are back in place before any screen reads them.
installLists()
void Promise.all([installQueue(), installWorkplace(), installAccounts()]).then(() => app.mount('#app'))
void checkKeptWork(localDamaged)
