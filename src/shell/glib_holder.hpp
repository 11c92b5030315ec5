#pragma once
// Owning handles for GLib values, freed by the function GLib names for them.

#include <glib.h>

#include <memory>

namespace varnoket::shell {

template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    if (p) Free(p);
  }
};
template <class T, auto Free>
using GHolder = std::unique_ptr<T, FreeWith<Free>>;

using GCharPtr = GHolder<gchar, g_free>;
using GStrvPtr = GHolder<gchar*, g_strfreev>;
using GErrorPtr = GHolder<GError, g_error_free>;
using GBytesPtr = GHolder<GBytes, g_bytes_unref>;
using GVariantPtr = GHolder<GVariant, g_variant_unref>;
using GVariantIterPtr = GHolder<GVariantIter, g_variant_iter_free>;
using GUriPtr = GHolder<GUri, g_uri_unref>;
using GListPtr = GHolder<GList, g_list_free>;
using GSListPtr = GHolder<GSList, g_slist_free>;

// A value handed to GLib as a callback's data and freed by GLib through
// free_owned<T> (a GDestroyNotify) when the callback is done with.
template <class T>
gpointer give_to_glib(std::unique_ptr<T> value) {
  return value.release();
}
template <class T>
void free_owned(gpointer data) {
  std::unique_ptr<T> owned(static_cast<T*>(data));
}

}  // namespace varnoket::shell
