// When the web process may bring on, or make, the collection of a screen the
// page has left: rules apart from the engine, so they can be checked alone.
#pragma once

#include <cstdint>
#include <string_view>

// Whether the page's move to this address leaves a screen behind worth
// collecting. A move into a document leaves little (a list, a menu), while
// a full collection then would mark the whole document the worker is about
// to scan in: 20 to over 100 ms for 5,000 positions. Any other move may
// leave one, a document above all.
bool worth_collecting_after_move_to(std::string_view uri);

// Whether the page may be held for a collection now, given when it last had
// a key (0: never). A scanner's keys come a few milliseconds apart, and a
// busy computer's page takes them a few hundred apart at worst; a worker
// scans a code every second or two.
bool keys_quiet(std::int64_t now_us, std::int64_t last_key_us);
