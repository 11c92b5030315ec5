#pragma once
// The page bridge's two halves in the page. The shell's message handler
// lives in an isolated script world of the top frame only, so no other
// frame (a sandboxed or foreign one) can reach the host at all. The page's
// own world gets `window.webkit.messageHandlers.<bridge>.postMessage`, which
// hands each call to the isolated world over DOM events of the top
// document. Arguments and answers cross as JSON text: the host reads byte
// arrays from text quickly, and records keep the order of their keys.

#include <string>
#include <string_view>

namespace varnoket::shell {

// The script world the message handler is registered in.
inline constexpr std::string_view kBridgeWorld = "varnoket-bridge";

// Runs in the page's world: offers postMessage({cmd, args}) -> promise.
std::string bridge_page_script(std::string_view bridge_name);
// Runs in the isolated world: forwards calls to the shell's handler.
std::string bridge_world_script(std::string_view bridge_name);

}  // namespace varnoket::shell
