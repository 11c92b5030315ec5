#pragma once
// The web engine has its own ways to put files on disk: a link's "download"
// attribute and the context menu's "Download Linked File" and "Save Image
// As", which write into the downloads folder past the host's rules (they
// replaced files there and followed links out of it). Files reach the user
// only through the host's downloads command, so every engine download is
// cancelled, and the context menu keeps only the items that edit text.

#include <webkit2/webkit2.h>

namespace varnoket::shell {

void cancel_engine_downloads(WebKitWebContext* context);
void keep_text_items_in_context_menu(WebKitWebView* view);
// Removes every item but those that edit text; answers whether any is left.
bool keep_text_items(WebKitContextMenu* menu);

}  // namespace varnoket::shell
