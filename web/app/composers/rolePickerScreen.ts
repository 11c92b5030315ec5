// The role question of the start screen: the first choice of roles, the role
// to work in now, or a change of it, sent to the service.
import { computed, reactive } from 'vue'
import type { RoleState } from '../documents/roles'
import { useRolesStore } from '../documents/rolesStore'
import { RefusalError, refusalText } from '../realtime'
import { pickerChoices, type PickerChoice, type PickerMode } from './rolePicker'
import { screenAction } from './shared/screenAction'

export const SAVE_FAILED_TEXT = 'Не удалось сохранить. Проверьте связь и повторите.'

/** close: the question is answered; the menu takes the picker away. */
export function useRolePickerScreen(
  question: Readonly<{ mode: PickerMode; roles: RoleState }>,
  close: () => void,
) {
  const saving = screenAction((e) => (e instanceof RefusalError ? refusalText(e.info) : SAVE_FAILED_TEXT))
  const choices = computed(() => pickerChoices(question.mode, question.roles))
  const title = computed(() =>
    question.mode === 'select'
      ? 'Кто вы на складе?'
      : question.mode === 'active'
        ? 'Кем работаете сейчас?'
        : 'Сменить роль',
  )
  const text = computed(() =>
    question.mode === 'select'
      ? 'Это нужно один раз. Администратор сможет изменить роль, если ошиблись.'
      : 'Список документов и кнопки зависят от роли. Сменить ее можно в любой момент.',
  )

  async function choose(choice: PickerChoice) {
    await saving.run(async () => {
      if (question.mode === 'select') await useRolesStore().chooseRoles(choice.roles)
      else if (choice.roles[0]) await useRolesStore().switchRole(choice.roles[0])
      close()
    })
  }

  return reactive({
    saving,
    choices,
    title,
    text,
    choose,
  })
}
