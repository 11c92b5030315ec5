/*
 * Holds the name, version and identifier that build_context puts into the context.
 */
#pragma once

namespace varnoket::host {

inline constexpr const char* kProductName = "Варнокет";
inline constexpr const char* kVersion = "0.18.0";
inline constexpr const char* kIdentifier = "com.dremholt.varnoket-mobile";

}  // namespace varnoket::host
