// The one place a demo answers the page's requests, by catalogue name. An
// answer may change what the demo holds, so each is followed by its copy.
import type { LocalAnswerer } from '../realtime'
import { accountAnswers } from './answers/accountAnswers'
import type { AnswerTable, Reply } from './answers/answerTable'
import { documentAnswers } from './answers/documentAnswers'
import { ozonAnswers } from './answers/ozonAnswers'
import { reportAnswers } from './answers/reportAnswers'
import { scenarioAnswers } from './answers/scenarioAnswers'
import { noteDemoChanged } from './demoAfterRecovery'

export const demoAnswers: AnswerTable = {
  ...documentAnswers,
  ...scenarioAnswers,
  ...accountAnswers,
  ...reportAnswers,
  ...ozonAnswers,
}

export const demoAnswerer: LocalAnswerer = (name, payload) => {
  const answer = demoAnswers[name]
  if (!answer) return null
  return Promise.resolve(answer(payload))
    .finally(noteDemoChanged)
    .then((reply): Reply[] => (Array.isArray(reply) ? reply : [reply]))
}
