/*
 * Turns the text of `certmgr -list` into certificate records. list_certificates finds and runs the
 * tool, and parse_certificate_listing cuts the decoded text into records at header lines.
 * apply_line collects the labelled values of a record into CertificateFields, from which
 * certificate_from_fields builds the result, taking the INN values out of the subject. Text before
 * the first header is ignored.
 */
#include "crypto/certificates.hpp"

#include <algorithm>
#include <array>

#include "crypto/discovery.hpp"
#include "crypto/distinguished_name.hpp"
#include "crypto/runner.hpp"
#include "crypto/text.hpp"
#include "crypto/tool_output.hpp"

namespace varnoket::crypto {
namespace {

// A header is a run of digits followed directly by at least three dashes, as in "1-------"; "1
// ---" does not count because of the space.
bool is_header_line(std::string_view line) {
  if (line.size() < 2 || line[0] < '0' || line[0] > '9') return false;
  std::size_t i = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  return line.substr(i).starts_with("---");
}

bool is_thumbprint_value(std::string_view v) { return v.size() == 40 && std::all_of(v.begin(), v.end(), is_hex_digit); }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool is_one_of(std::string_view key, std::initializer_list<std::string_view> keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void apply_line(CertificateFields& f, std::string_view line) {
  // Only the first colon separates, so a value such as "10:20:30" keeps its own.
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string key = unicode_lower(trim(line.substr(0, colon)));
  const std::string value = trim(line.substr(colon + 1));
  if (value.empty()) return;
  // The first value with the form of a thumbprint is taken whatever its label says; once one is
  // set, later ones go on to the label checks.
  if (!f.thumbprint && is_thumbprint_value(value)) {
    f.thumbprint = ascii_lower(value);
  } else if (is_one_of(key, {"subject", "субъект"})) {
    f.subject = value;
  } else if (is_one_of(key, {"issuer", "издатель"})) {
    f.issuer = value;
  } else if (is_one_of(key, {"not valid before", "выдан"})) {
    f.valid_from = value;
  } else if (is_one_of(key, {"not valid after", "истекает", "действителен до"})) {
    f.valid_to = value;
  } else if (key.starts_with("privatekey") || contains(key, "закрытый ключ") || contains(key, "закрытому ключу")) {
    const std::string v = unicode_lower(value);
    f.has_private_key = !(v.starts_with("no") || v.starts_with("нет"));
  } else if (is_one_of(key, {"container", "контейнер"})) {
    // A container line sets the flag even after a line that said no; of several such lines the
    // last one decides.
    f.has_private_key = true;
  }
}

std::string digits_of(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

}  // namespace

Certificate certificate_from_fields(const CertificateFields& f) {
  Certificate c;
  c.thumbprint = f.thumbprint.value_or("");
  c.subject = f.subject.value_or("");
  c.issuer = f.issuer.value_or("");
  c.valid_from = f.valid_from;
  c.valid_to = f.valid_to;
  c.has_private_key = f.has_private_key;
  for (const auto& [raw_key, value] : split_distinguished_name(c.subject)) {
    std::string key = trim(unicode_upper(raw_key));
    // A key written as "OID.1.2.643.100.4" is compared as the bare number.
    if (key.starts_with("OID.")) key.erase(0, 4);
    const std::string digits = digits_of(value);
    // Skipping a value without digits keeps it from blocking a later attribute with the same key,
    // since the first stored value wins.
    if (digits.empty()) continue;
    if (is_one_of(key, {"INNLE", "ИНН ЮЛ", "ИННЮЛ", "1.2.643.100.4"})) {
      if (!c.inn_le) c.inn_le = digits;
    } else if (is_one_of(key, {"INN", "ИНН", "1.2.643.3.131.1.1"})) {
      if (!c.inn_personal) c.inn_personal = digits;
    }
  }
  c.inn = c.inn_le ? c.inn_le : c.inn_personal;
  return c;
}

std::vector<Certificate> parse_certificate_listing(std::string_view text) {
  std::vector<Certificate> out;
  std::optional<CertificateFields> open;
  // Stores the current record if it has a thumbprint and clears it either way. It must also run
  // after the loop, because no header follows the last record.
  const auto close = [&] {
    if (open && open->thumbprint) out.push_back(certificate_from_fields(*open));
    open.reset();
  };
  for (const auto& raw : split_lines(text)) {
    const std::string line = trim(raw);
    if (is_header_line(line)) {
      close();
      open.emplace();
    } else if (open) {
      apply_line(*open, line);
    }
  }
  close();
  return out;
}

Result<std::vector<Certificate>> list_certificates(const CryptoConfig& config) {
  const auto certmgr = find_crypto_tool("certmgr", config);
  if (!certmgr) return fail("КриптоПро не найден: нет утилиты certmgr");
  auto run = run_to_end(ToolCommand{*certmgr, {"-list"}, std::nullopt});
  if (!run) return fail("Не удалось запустить certmgr: " + run.error());
  auto list = parse_certificate_listing(decode_tool_output(run->out));
  // Records that were read are returned even when the exit code is not zero; an empty list is a
  // success only with exit code 0.
  if (!list.empty() || run->exit_code == 0) return list;
  const std::string err = trim(decode_tool_output(run->err));
  return fail("certmgr вернул ошибку: " + (err.empty() ? std::string("сертификаты не найдены") : err));
}

}  // namespace varnoket::crypto
