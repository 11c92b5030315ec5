#pragma once
// The network process keeps the page's stored data, and every write of a
// large stored value passes through it in transient buffers of a megabyte or
// more. The C library's allocator raises its threshold for giving such
// buffers their own mapping each time one is freed, so later ones land in
// its heap and stay there: about 5.6 MiB kept after a 5,000-position
// document. A fixed threshold gives each one back when it is freed.

#include <string>

namespace varnoket::shell {

// The allocator's tunables with the threshold fixed at its usual starting
// value, so that whatever the user sets, read after it, still wins.
std::string with_fixed_mmap_threshold(const char* user_tunables);

// Sets them for the engine's processes, which inherit the environment: call it
// before the first one starts.
void fix_engine_mmap_threshold();

}  // namespace varnoket::shell
