// A keyboard-wedge scanner for the program tests: types its text into the
// focused window through the X server. Every key is queued at once, each
// with the server's own wait before it (XTEST's delay), so the server spaces
// the keys as a scanner does however busy the computer is; a typing program
// that sleeps between keys is spaced out by its own starved turns instead.
//
//   stand-in-scanner PACE_MS TEXT
//
// TEXT is printable ASCII; "\r" and "\n" are Enter, "\t" is Tab, and the GS
// character (0x1D) is Ctrl+], as scanners send a group separator.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

struct Stroke {
  KeyCode key;
  std::optional<KeyCode> modifier;
};

std::optional<KeySym> keysymOf(char c) {
  switch (c) {
    case '\r':
    case '\n':
      return XK_Return;
    case '\t':
      return XK_Tab;
    case '\x1d':
      return XK_bracketright;
    default:
      // Latin-1 keysyms are the characters' own codes.
      if (c >= 0x20 && c <= 0x7e) return static_cast<KeySym>(c);
      return std::nullopt;
  }
}

std::optional<Stroke> strokeOf(Display* display, char c) {
  const auto keysym = keysymOf(c);
  if (!keysym) return std::nullopt;
  const KeyCode key = XKeysymToKeycode(display, *keysym);
  if (key == 0) return std::nullopt;
  if (c == '\x1d') return Stroke{key, XKeysymToKeycode(display, XK_Control_L)};
  // A character on the key's second level needs Shift.
  if (XkbKeycodeToKeysym(display, key, 0, 0) != *keysym) return Stroke{key, XKeysymToKeycode(display, XK_Shift_L)};
  return Stroke{key, std::nullopt};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: stand-in-scanner PACE_MS TEXT\n", stderr);
    return 2;
  }
  const std::string_view pace_text = argv[1];
  unsigned long pace = 0;
  if (std::from_chars(pace_text.data(), pace_text.data() + pace_text.size(), pace).ec != std::errc{}) {
    std::fputs("stand-in-scanner: PACE_MS is not a number\n", stderr);
    return 2;
  }
  const std::unique_ptr<Display, DisplayClose> display{XOpenDisplay(nullptr)};
  if (!display) {
    std::fputs("stand-in-scanner: no X display\n", stderr);
    return 1;
  }
  std::vector<Stroke> strokes;
  for (const char c : std::string_view{argv[2]}) {
    const auto stroke = strokeOf(display.get(), c);
    if (!stroke) {
      std::fprintf(stderr, "stand-in-scanner: no key types the character 0x%02x\n", static_cast<unsigned char>(c));
      return 2;
    }
    strokes.push_back(*stroke);
  }
  unsigned long wait = 0;
  for (const auto& [key, modifier] : strokes) {
    if (modifier) {
      XTestFakeKeyEvent(display.get(), *modifier, True, wait);
      wait = 0;
    }
    XTestFakeKeyEvent(display.get(), key, True, wait);
    XTestFakeKeyEvent(display.get(), key, False, 0);
    if (modifier) XTestFakeKeyEvent(display.get(), *modifier, False, 0);
    wait = pace;
  }
  // Returns once the server has typed every key.
  XSync(display.get(), False);
  return 0;
}
