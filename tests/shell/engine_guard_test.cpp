/*
 * Builds WebKit context menus from lists of stock actions, runs keep_text_items on them and
 * compares what is left with the expected list. The filter edits the menu in place and its return
 * value tells whether any item remains, so each case checks both.
 */
#include "shell/gtk/engine_guard.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnoket::shell {
namespace {

using Actions = std::vector<WebKitContextMenuAction>;
// Stands for a separator in the given and the expected lists, so one vector can describe a whole
// menu.
constexpr auto kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// The menu's items as stock actions, a separator as NO_ACTION.
Actions filtered(const Actions& given, bool& any_left) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (auto action : given) {
    webkit_context_menu_append(menu, action == kSeparator ? webkit_context_menu_item_new_separator()
                                                          : webkit_context_menu_item_new_from_stock_action(action));
  }
  any_left = keep_text_items(menu);
  Actions left;
  // The list belongs to the menu, so it is not freed here, and the actions are copied out before
  // the menu is released.
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    left.push_back(webkit_context_menu_item_is_separator(item) ? kSeparator
                                                               : webkit_context_menu_item_get_stock_action(item));
  }
  g_object_unref(menu);
  return left;
}

TEST(ContextMenu, KeepsOnlyTheItemsThatEditText) {
  struct Case {
    const char* name;
    Actions given;
    Actions left;
  };
  // Separators count too. Around a lone Copy both go, because nothing is left on their other
  // sides, while the one between Paste and Select All stays even though Reload after it is
  // dropped.
  const Case cases[] = {
      {"a link",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD},
       {}},
      {"an image",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD},
       {}},
      {"selected text in a link",
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
       {WEBKIT_CONTEXT_MENU_ACTION_COPY}},
      {"a text field",
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
       {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, kSeparator,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
      {"the page itself",
       {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
       {}},
  };
  for (const auto& c : cases) {
    bool any_left = false;
    EXPECT_EQ(filtered(c.given, any_left), c.left) << c.name;
    // Read in a statement of its own, after filtered has set it in the line above.
    EXPECT_EQ(any_left, !c.left.empty()) << c.name;
  }
}

}  // namespace
}  // namespace varnoket::shell
