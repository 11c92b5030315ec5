#include "shell/gtk/bridge_scripts.hpp"

#include <nlohmann/json.hpp>

namespace varnoket::shell {
namespace {

// A call crosses from the page's world to the isolated one as one DOM event
// of the top document carrying one text: a header line (id, command, the
// byte arguments' keys and sizes), then the byte arguments' texts, then the
// JSON of the other arguments. One event per call keeps calls whole: nothing
// is held between events, so no call can take another's parts, whatever
// arrives in between. Texts are never escaped a second time. An argument
// that is an array of byte values (a label's PDF) travels as a text with one
// character per byte, U+0000 to U+00FF: as JSON numbers it would be four
// times the size and slow to carry and to read.
constexpr const char* kPageScript = R"JS((() => {
  const asByteText = (list) => {
    if (!Array.isArray(list)) return null
    for (let i = 0; i < list.length; i++) {
      const b = list[i]
      if (!(Number.isInteger(b) && b >= 0 && b <= 255)) return null
    }
    // Chunks keep the argument count of apply within the engine's limits.
    let text = ''
    for (let i = 0; i < list.length; i += 0x8000) text += String.fromCharCode.apply(null, list.slice(i, i + 0x8000))
    return text
  }
  const pending = new Map()
  let next = 1
  document.addEventListener('varnoket-bridge-answer', (event) => {
    const text = String(event.detail)
    const cut = text.indexOf('\n')
    const head = JSON.parse(text.slice(0, cut))
    const call = pending.get(head.id)
    if (!call) return
    pending.delete(head.id)
    const body = text.slice(cut + 1)
    if (head.ok) call.resolve(JSON.parse(body))
    else call.reject(new Error(body))
  })
  const send = (type, detail) => document.dispatchEvent(new CustomEvent(type, { detail }))
  const postMessage = (message) =>
    new Promise((resolve, reject) => {
      const id = next++
      const cmd = String(message?.cmd)
      const args = message?.args
      const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args)
      // Only native commands take byte arrays; a shell service keeps every
      // value as it is (a stored list of small numbers stays a list).
      const rest = {}
      const bytes = []
      const texts = []
      if (!cmd.startsWith('plugin:') && !raw && args !== null && typeof args === 'object' && !Array.isArray(args)) {
        for (const [key, value] of Object.entries(args)) {
          const text = asByteText(value)
          if (text === null) {
            rest[key] = value
          } else {
            bytes.push(key)
            texts.push(text)
          }
        }
      }
      const json = raw ? '' : JSON.stringify(bytes.length ? rest : args === undefined ? {} : args)
      const head = JSON.stringify({ id, cmd, raw, bytes, sizes: texts.map((t) => t.length) })
      pending.set(id, { resolve, reject })
      send('varnoket-bridge-call', head + '\n' + texts.join('') + json)
    })
  const handlers = Object.freeze({ [BRIDGE]: Object.freeze({ postMessage }) })
  Object.defineProperty(window, 'webkit', { value: Object.freeze({ messageHandlers: handlers }) })
})())JS";

constexpr const char* kWorldScript = R"JS((() => {
  const handler = window.webkit.messageHandlers[BRIDGE]
  const answer = (id, ok, body) =>
    document.dispatchEvent(
      new CustomEvent('varnoket-bridge-answer', { detail: JSON.stringify({ id, ok }) + '\n' + body }),
    )
  document.addEventListener('varnoket-bridge-call', (event) => {
    const text = String(event.detail)
    const cut = text.indexOf('\n')
    const head = JSON.parse(text.slice(0, cut))
    let at = cut + 1
    const bytes = {}
    head.bytes.forEach((key, i) => {
      bytes[key] = text.slice(at, at + head.sizes[i])
      at += head.sizes[i]
    })
    const argsJson = text.slice(at)
    const message = head.raw ? { cmd: head.cmd, raw: true } : { cmd: head.cmd, argsJson, bytes }
    handler.postMessage(message).then(
      // The host answers "v" and a JSON text, or "e" and a failure text.
      (reply) => answer(head.id, reply[0] === 'v', reply.slice(1)),
      (error) => answer(head.id, false, String(error?.message ?? error)),
    )
  })
})())JS";

std::string with_bridge_name(std::string script, std::string_view bridge_name) {
  const std::string quoted = nlohmann::json(std::string(bridge_name)).dump();
  for (auto at = script.find("BRIDGE"); at != std::string::npos; at = script.find("BRIDGE", at + quoted.size()))
    script.replace(at, 6, quoted);
  return script;
}

}  // namespace

std::string bridge_page_script(std::string_view bridge_name) { return with_bridge_name(kPageScript, bridge_name); }

std::string bridge_world_script(std::string_view bridge_name) { return with_bridge_name(kWorldScript, bridge_name); }

}  // namespace varnoket::shell
