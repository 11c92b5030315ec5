/*
 * Swaps the held marker on each move, taking the weak value before the old reference is dropped.
 */
#include "screen_marker.hpp"

ScreenMarker::~ScreenMarker() { g_clear_object(&marker_); }

JSCWeakValue* ScreenMarker::move(JSCContext* context, bool watch_old) {
  JSCWeakValue* old = watch_old && marker_ ? jsc_weak_value_new(marker_) : nullptr;
  g_clear_object(&marker_);
  marker_ = jsc_value_new_object(context, nullptr, nullptr);
  return old;
}
