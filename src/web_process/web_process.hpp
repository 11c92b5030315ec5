// What the program adds to the engine's web process, each set up once when
// the engine loads the module.
#pragma once

#include <webkit2/webkit-web-extension.h>

// The engine brought to collect a left screen once the page has settled on a new one.
void collect_after_navigation(WebKitWebExtension* extension);

// Memory the page freed stays with it while the worker is at work.
void keep_freed_pages_while_working();
