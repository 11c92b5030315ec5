#pragma once
// Turning the CryptoPro tools' output bytes into text. The tools print in the
// console's code page, which on Russian systems is often CP866 or
// Windows-1251 rather than UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

namespace varnoket::crypto {

std::string decode_cp866(std::string_view bytes);
std::string decode_cp1251(std::string_view bytes);
bool looks_like_certmgr_text(std::string_view text);
// UTF-8 when valid, else CP866 or Windows-1251, whichever shows the Russian
// field names of a certificate listing; CP866 when neither does.
std::string decode_tool_output(std::string_view bytes);
// The file's bytes decoded; "" when it cannot be read. Symbolic links are not
// followed and a file of another user is not read.
std::string read_tool_output_file(const std::filesystem::path& path);

}  // namespace varnoket::crypto
