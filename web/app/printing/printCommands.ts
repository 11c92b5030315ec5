// The print-command part of the application, loaded on first use: print
// points and the service's print jobs.
export {
  fetchRegistry,
  forgetCurrentPrinter,
  forgetRegistryPrinter,
  refreshRegisteredFormat,
  registerCurrentPrinter,
} from './printPointActions'
export { handlePrintCommand, listenPrintCommands, stopPrintCommands } from './printJobs'
export { decidePrintJob } from './printJobDecision'
