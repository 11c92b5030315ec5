#pragma once
// The page's question "has every key the window already had reached me?".
// A page that takes a scanner's code after a silence cannot tell a scanner
// that stopped from keys still waiting in this process: on a busy computer
// the window may not run for a few hundred milliseconds while the page does,
// and the page would take the first half of a code as a whole one.

#include <memory>
#include <string_view>

#include "shell/invocation.hpp"

namespace varnoket::shell {

// The call's name on the bridge.
inline constexpr std::string_view kKeysDeliveredCall = "keys_delivered";

// Answers once the keys that had reached this process have gone to the page.
void answer_when_keys_delivered(const std::shared_ptr<Reply>& reply);

}  // namespace varnoket::shell
