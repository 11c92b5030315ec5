#pragma once
// Owning handles for GObject values, and callback data owned by a signal.

#include <glib-object.h>

#include "shell/glib_holder.hpp"

namespace varnoket::shell {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Frees a signal handler's data given with give_to_glib (a GClosureNotify).
template <class T>
void free_owned_closure(gpointer data, GClosure*) {
  free_owned<T>(data);
}

}  // namespace varnoket::shell
