import { describe, expect, it } from 'vitest'
import { CameraFailure, cameraBlockedText, cameraErrorText, isFrontFacing, nextCamera } from './cameraRules'

function named(name: string, message = ''): Error {
  return Object.assign(new Error(message), { name })
}

describe('camera rules', () => {
  it.each([
    [
      new CameraFailure('attach'),
      'Камера включилась, но видео не запускается. Попробуйте перезагрузить страницу.',
    ],
    [
      new CameraFailure('lost'),
      'Камера открылась, но переключить ее не удалось. Закройте окно и попробуйте еще раз.',
    ],
    [
      new CameraFailure('timeout'),
      'Камера не отвечает. Проверьте, что ее не занимает другое приложение, и что доступ к камере разрешен.',
    ],
    [named('NotAllowedError', 'Permission denied'), 'Нет доступа к камере. Разрешите в настройках браузера.'],
    [named('SecurityError'), 'Нет доступа к камере. Разрешите в настройках браузера.'],
    [named('NotFoundError', 'Requested device not found'), 'Камера на этом устройстве не найдена.'],
    [
      named('NotReadableError', 'Could not start video source'),
      'Ошибка камеры: камера занята другим приложением или не отвечает.',
    ],
    [
      named('OverconstrainedError', 'Invalid constraint'),
      'Ошибка камеры: камера не умеет снимать так, как нужно для сканирования.',
    ],
    [named('TypeError', 'Type error'), 'Ошибка камеры: не удалось включить камеру, попробуйте еще раз.'],
    [new Error('видео не пришло'), 'Ошибка камеры: видео не пришло'],
  ])('%s gives its text', (error, text) => {
    expect(cameraErrorText(error)).toBe(text)
  })

  const allowed = { allowsFeature: () => true }
  const media = { mediaDevices: { getUserMedia: () => {} } }
  it.each([
    [
      { isSecureContext: false, navigator: media },
      'Страница открыта не по HTTPS — браузер запрещает доступ к камере.',
    ],
    [
      {
        isSecureContext: true,
        document: { permissionsPolicy: { allowsFeature: () => false } },
        navigator: media,
      },
      'Доступ к камере запрещен политикой страницы.',
    ],
    [
      { isSecureContext: true, document: { featurePolicy: allowed }, navigator: {} },
      'Этот браузер не поддерживает доступ к камере.',
    ],
    [{ isSecureContext: true, document: { permissionsPolicy: allowed }, navigator: media }, null],
  ])('a page %j is blocked with %j', (page, text) => {
    expect(cameraBlockedText(page)).toBe(text)
  })

  it.each([
    ['user', 'Camera', true],
    ['environment', 'Front camera', false],
    [undefined, 'Фронтальная камера', true],
    [undefined, 'FaceTime HD (selfie)', true],
    [undefined, 'Front and back', false],
    [undefined, 'USB Camera', false],
  ])('facing %s, label %j: front %s', (facing, label, front) => {
    expect(isFrontFacing(facing, label)).toBe(front)
  })

  it('the next camera goes round the list, and starts at the first for an unknown one', () => {
    const cams = ['a', 'b', 'c'].map((deviceId) => ({ deviceId, label: '' }))
    expect(
      [nextCamera(cams, 'a'), nextCamera(cams, 'c'), nextCamera(cams, 'x')].map((c) => c?.deviceId),
    ).toEqual(['b', 'a', 'a'])
  })
})
