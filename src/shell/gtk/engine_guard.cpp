/*
 * Hooks two WebKit signals to keep the engine from saving files by itself. A download is cancelled
 * as it starts, and a question for its destination is answered without a path. A context menu is
 * cut down in place before it is shown, and is not shown when nothing remains.
 */
#include "shell/gtk/engine_guard.hpp"

#include "shell/glib_holder.hpp"

namespace varnoket::shell {
namespace {

gboolean refuse_destination(WebKitDownload* download, gchar*, gpointer) {
  webkit_download_cancel(download);
  return TRUE;  // no destination is given, so nothing is written
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // Connected before the cancel, so a download that still asks for a destination gets none.
  g_signal_connect(download, "decide-destination", G_CALLBACK(refuse_destination), nullptr);
  webkit_download_cancel(download);
}

bool edits_text(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
      return true;
    // Whatever is not listed goes, custom items included, so a new engine action stays out until
    // it is named here.
    default:
      return false;
  }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return keep_text_items(menu) ? FALSE : TRUE;  // nothing left: no menu
}

}  // namespace

bool keep_text_items(WebKitContextMenu* menu) {
  // Removing items changes the menu's own list, so the walk goes over a copy.
  GListPtr items(g_list_copy(webkit_context_menu_get_items(menu)));
  bool last_kept_is_separator = true;  // no separator at the top
  for (GList* l = items.get(); l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    const bool separator = webkit_context_menu_item_is_separator(item);
    // A separator stays only after a kept text item: Open Link, separator, Copy, separator,
    // Download, separator, Select All becomes Copy, separator, Select All.
    const bool keep = separator ? !last_kept_is_separator : edits_text(webkit_context_menu_item_get_stock_action(item));
    if (keep) {
      last_kept_is_separator = separator;
    } else {
      webkit_context_menu_remove(menu, item);
    }
  }
  // Two separators are never kept in a row, so at most one can trail and one removal is enough.
  const guint left = webkit_context_menu_get_n_items(menu);
  if (left > 0 && webkit_context_menu_item_is_separator(webkit_context_menu_get_item_at_position(menu, left - 1)))
    webkit_context_menu_remove(menu, webkit_context_menu_get_item_at_position(menu, left - 1));
  return webkit_context_menu_get_n_items(menu) > 0;
}

void cancel_engine_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

void keep_text_items_in_context_menu(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace varnoket::shell
