#include "shell/gtk/keys_delivered.hpp"

#include <glib.h>

#include "shell/glib_holder.hpp"

namespace varnoket::shell {

// The main loop dispatches the display's events first, then the engine's
// messages (among them the page's answers to earlier keys, after which the
// engine sends the next key), and idle callbacks only when neither is
// waiting. By the time an idle callback runs, every key read from the
// display has been handed to the engine, which sends it to the page ahead
// of this answer on the same connection.
void answer_when_keys_delivered(const std::shared_ptr<Reply>& reply) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        (*static_cast<std::shared_ptr<Reply>*>(data))->value_json("null");
        return G_SOURCE_REMOVE;
      },
      give_to_glib(std::make_unique<std::shared_ptr<Reply>>(reply)), &free_owned<std::shared_ptr<Reply>>);
}

}  // namespace varnoket::shell
