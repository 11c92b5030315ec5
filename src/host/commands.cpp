/*
 * Turns a command name and its call arguments into an Answer. dispatch_command looks the name up
 * in kCommands, wraps the arguments in an ArgDecoder and runs the row's handler. The handler
 * decodes its arguments one at a time, stops at the first refusal and returns it as a Failure, and
 * otherwise passes the decoded values to a command body. The two file commands also ask the
 * CommandEnv for the downloads folder.
 */
#include "host/commands.hpp"

#include <algorithm>
#include <array>

#include "host/crypto_commands.hpp"
#include "host/downloads.hpp"
#include "host/printing_commands.hpp"

namespace varnoket::host {
namespace {

using Handler = Answer (*)(const ArgDecoder&, const CommandEnv&);

// Unwraps a decoded argument or returns its refusal from the handler.
#define VK_ARG(var, expr)                        \
  auto var##_r = (expr);                         \
  if (!var##_r) return Failure{var##_r.error()}; \
  auto var = std::move(var##_r).value()

// The order of the VK_ARG lines decides which refusal the page sees when several arguments are
// bad: here path is reported before copies. The copies rule runs on the decoded value, so the body
// gets a plain number, such as 1 for a missing count.
Answer print_file(const ArgDecoder& d, const CommandEnv&) {
  VK_ARG(path, d.text("path"));
  VK_ARG(printer, d.optional_text("printerName"));
  VK_ARG(format, d.optional_format("format"));
  VK_ARG(copies, d.optional_count("copies"));
  return cmd_print_file(path, printer, format, apply_copies_rule(copies));
}

Answer print_bytes(const ArgDecoder& d, const CommandEnv&) {
  VK_ARG(data, d.bytes("data"));
  VK_ARG(printer, d.optional_text("printerName"));
  VK_ARG(format, d.optional_format("format"));
  VK_ARG(copies, d.optional_count("copies"));
  return cmd_print_bytes(data, printer, format, apply_copies_rule(copies));
}

Answer check_print_engine(const ArgDecoder& d, const CommandEnv&) {
  VK_ARG(printer, d.optional_text("printerName"));
  return cmd_check_print_engine(printer);
}

Answer print_test_page(const ArgDecoder& d, const CommandEnv&) {
  VK_ARG(printer, d.optional_text("printerName"));
  VK_ARG(format, d.optional_format("format"));
  return cmd_print_test_page(printer, format);
}

Answer render_test_page(const ArgDecoder& d, const CommandEnv&) {
  VK_ARG(format, d.optional_format("format"));
  return cmd_render_test_page(format);
}

Answer get_page_size(const ArgDecoder& d, const CommandEnv&) {
  // The printer name is required here and in set_page_size, while the print commands pass a
  // missing name on as an empty optional.
  VK_ARG(printer, d.text("printerName"));
  return cmd_get_page_size(printer);
}

Answer set_page_size(const ArgDecoder& d, const CommandEnv&) {
  VK_ARG(printer, d.text("printerName"));
  VK_ARG(width, d.number("widthMm"));
  VK_ARG(height, d.number("heightMm"));
  return cmd_set_page_size(printer, width, height);
}

Answer set_crypto_dir(const ArgDecoder& d, const CommandEnv&) {
  VK_ARG(path, d.optional_text("path"));
  return cmd_set_crypto_dir(path);
}

Answer sign_auth_data(const ArgDecoder& d, const CommandEnv&) {
  VK_ARG(data, d.text("data"));
  VK_ARG(thumbprint, d.text("thumbprint"));
  return cmd_sign_auth_data(data, thumbprint);
}

Answer sign_document(const ArgDecoder& d, const CommandEnv&) {
  VK_ARG(document, d.text("documentBase64"));
  VK_ARG(type, d.text("documentType"));
  VK_ARG(thumbprint, d.text("thumbprint"));
  return cmd_sign_document(document, type, thumbprint);
}

Answer save_download_command(const ArgDecoder& d, const CommandEnv& env) {
  VK_ARG(name, d.text("name"));
  VK_ARG(data, d.bytes("data"));
  // The folder is looked up after both arguments have been decoded, so a refused call does not
  // read the desktop's folder settings.
  auto written = save_download(env.downloads_folder(), name, data);
  if (!written) return Failure{written.error()};
  return nlohmann::ordered_json(*written);
}

Answer file_exists_command(const ArgDecoder& d, const CommandEnv& env) {
  VK_ARG(path, d.text("path"));
  auto exists = file_exists(env.downloads_folder(), path);
  // A path that does not exist is the answer false; a Failure comes back when there is no
  // downloads folder to compare with.
  if (!exists) return Failure{exists.error()};
  return nlohmann::ordered_json(*exists);
}

#undef VK_ARG

// A row of the table. The names are string literals, so the views stay valid for the whole run.
// The table's length is written out by hand and must match its rows: a larger number would leave a
// row with an empty name and a null handler.
struct Command {
  std::string_view name;
  Handler handler;
};

// In the order in which names are compared.
constexpr std::array<Command, 17> kCommands{{
    {"get_printers", [](const ArgDecoder&, const CommandEnv&) { return cmd_get_printers(); }},
    {"check_print_engine", check_print_engine},
    {"print_file", print_file},
    {"print_bytes", print_bytes},
    {"print_test_page", print_test_page},
    {"render_test_page", render_test_page},
    {"get_page_size", get_page_size},
    {"set_page_size", set_page_size},
    {"crypto_available", [](const ArgDecoder&, const CommandEnv&) { return cmd_crypto_available(); }},
    {"set_crypto_dir", set_crypto_dir},
    {"crypto_diagnose", [](const ArgDecoder&, const CommandEnv&) { return cmd_crypto_diagnose(); }},
    {"list_certificates", [](const ArgDecoder&, const CommandEnv&) { return cmd_list_certificates(); }},
    {"sign_auth_data", sign_auth_data},
    {"sign_document", sign_document},
    {"running_translated", [](const ArgDecoder&, const CommandEnv&) { return Answer{nlohmann::ordered_json(false)}; }},
    {"save_download", save_download_command},
    {"file_exists", file_exists_command},
}};

}  // namespace

// The value is adjusted silently and not refused: 0 becomes 1, 3 stays 3 and 250 becomes 100. The
// empty check comes first because reading an empty optional is undefined.
std::uint32_t apply_copies_rule(std::optional<std::uint32_t> copies) {
  if (!copies || *copies == 0) return 1;
  return std::min<std::uint32_t>(*copies, 100);
}

// invoke_handler asks this when the arguments could not be parsed, to tell a bad call of a known
// command from an unknown name.
bool is_native_command(std::string_view name) {
  return std::any_of(kCommands.begin(), kCommands.end(), [&](const Command& c) { return c.name == name; });
}

// An empty optional means that no row has this name. A command that ran and refused gives a filled
// optional holding a Failure, so callers must test the two cases separately.
std::optional<Answer> dispatch_command(std::string_view name, const CallArgs& args, const CommandEnv& env) {
  auto it = std::find_if(kCommands.begin(), kCommands.end(), [&](const Command& c) { return c.name == name; });
  if (it == kCommands.end()) return std::nullopt;
  // The decoder is a temporary that lives until the handler returns, so a handler must not keep a
  // reference to it.
  return it->handler(ArgDecoder(name, args), env);
}

}  // namespace varnoket::host
