// An object of the page's own script context held from one screen change to
// the next. Once the engine has collected what was old at a change, the
// marker let go there is gone too, and the left screen with it: that is how
// the web process learns that the collection it brought on has come.
#pragma once

#include <jsc/jsc.h>

class ScreenMarker {
 public:
  ScreenMarker() = default;
  ~ScreenMarker();
  ScreenMarker(const ScreenMarker&) = delete;
  ScreenMarker& operator=(const ScreenMarker&) = delete;

  // Holds a new marker in `context` for the screen moved to and lets go of
  // the one held since the last move, on every move: each one holds the
  // page's script context. With `watch_old`, a weak value of the marker let
  // go is given to the caller, cleared once the engine has collected it.
  JSCWeakValue* move(JSCContext* context, bool watch_old);

  JSCValue* held() const { return marker_; }

 private:
  JSCValue* marker_ = nullptr;
};
