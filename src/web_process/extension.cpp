// The module the engine loads into its web process.

#include "web_process.hpp"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  keep_freed_pages_while_working();
  collect_after_navigation(extension);
}
