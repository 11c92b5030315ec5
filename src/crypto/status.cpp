/*
 * Looks up the CryptoPro tools and reports on them, either as a status record or as text for a
 * person to read. The status path takes only the version line from a certmgr run; the diagnosis
 * path runs the tools with the configured temporary folder and time limit and quotes both output
 * streams. A failed run never fails the report: it becomes a missing version or a sentence in the
 * text.
 */
#include "crypto/status.hpp"

#include "crypto/discovery.hpp"
#include "crypto/runner.hpp"
#include "crypto/state.hpp"
#include "crypto/text.hpp"
#include "crypto/tool_output.hpp"

namespace varnoket::crypto {
namespace {

std::optional<std::string> display(const std::optional<std::filesystem::path>& p) {
  if (!p) return std::nullopt;
  return display_path(*p);
}

std::optional<std::string> certmgr_version(const std::filesystem::path& certmgr) {
  auto run = run_to_end(ToolCommand{certmgr, {"-list"}, std::nullopt});
  if (!run) return std::nullopt;
  const auto lines = split_lines(decode_tool_output(run->out));
  // split_lines returns at least one element even for empty output, so front() is valid here. A
  // blank first line gives no version, even when later lines hold text.
  std::string first = trim(lines.front());
  if (first.empty()) return std::nullopt;
  return first;
}

// Trimming also removes the joining newline when one of the streams is empty.
std::string both_streams(const ToolOutput& out) { return trim(out.out + "\n" + out.err); }

std::string signing_tool_part(const CryptoConfig& config) {
  const auto tool = find_signing_tool(config);
  if (tool.kind == SigningTool::Kind::None) return "Утилита подписи не найдена";
  std::vector<std::string> args;
  // csptest is asked about its signing command; cryptcp runs with no arguments.
  if (tool.kind == SigningTool::Kind::Csptest) args.emplace_back("-sfsign");
  const std::string head = tool_name(tool.kind) + " — " + display_path(tool.path) + "\n\n";
  auto run = run_crypto_tool_privately(ToolCommand{tool.path, args, std::nullopt}, config.temp_dir, config.time_limit);
  if (!run) return head + "Не удалось получить справку: " + run.error();
  const std::string text = both_streams(*run);
  return head + (text.empty() ? "утилита ничего не ответила" : text);
}

std::string store_part(const CryptoConfig& config) {
  const auto certmgr = find_crypto_tool("certmgr", config);
  if (!certmgr) return "certmgr не найден";
  auto run =
      run_crypto_tool_privately(ToolCommand{*certmgr, {"-list"}, std::nullopt}, config.temp_dir, config.time_limit);
  if (!run) return "Не удалось получить список: " + run.error();
  const std::string text = both_streams(*run);
  return text.empty() ? "certmgr ничего не вывел" : text;
}

}  // namespace

CryptoStatus crypto_available(const CryptoConfig& config) {
  const auto certmgr = find_crypto_tool("certmgr", config);
  const auto cryptcp = find_crypto_tool("cryptcp", config);
  const auto csptest = find_crypto_tool("csptest", config);
  CryptoStatus s;
  if (certmgr) s.version = certmgr_version(*certmgr);
  // Listing and signing are both needed: cryptcp without certmgr gives false, certmgr with either
  // signing tool gives true.
  s.available = certmgr && (cryptcp || csptest);
  for (const auto& dir : all_crypto_dirs(config)) s.searched.push_back(display_path(dir));
  s.certmgr_path = display(certmgr);
  s.cryptcp_path = display(cryptcp);
  s.csptest_path = display(csptest);
  return s;
}

CryptoStatus set_crypto_dir(const std::optional<std::string>& path, const CryptoConfig& config) {
  std::optional<std::string> dir;
  if (path) {
    std::string trimmed = trim(*path);
    // Tools run with a work folder of their own as the current folder, so a
    // relative name is settled against the current folder now.
    if (!trimmed.empty()) {
      std::error_code ec;
      const auto absolute = std::filesystem::absolute(trimmed, ec);
      // If the path cannot be made absolute, the trimmed text is kept as typed. A blank path never
      // gets here, so `dir` stays empty and clears the override.
      dir = ec ? trimmed : absolute.string();
    }
  }
  set_crypto_dir_override(std::move(dir));
  return crypto_available(config);
}

std::string crypto_diagnose(const CryptoConfig& config) {
  // The separate statement fixes the order: inside one + expression the two calls could be
  // evaluated either way round.
  const std::string tool_part = signing_tool_part(config);  // runs first, as support reads it
  return tool_part + "\n\n─── certmgr -list ───\n\n" + store_part(config);
}

}  // namespace varnoket::crypto
