/*
 * Walks the outer DER structure of a signature just far enough to see whether it carries the
 * signed data and any certificates. read_der_element splits off one element; read_shape chains
 * such steps, going down through `content` and onward through `rest`. check_signature_shape turns
 * the two findings into success or a message for the user, depending on the kind. Nothing is
 * copied: the spans point into the caller's buffer, which has to outlive them.
 */
#include "crypto/signature_shape.hpp"

#include <algorithm>
#include <array>

namespace varnoket::crypto {
namespace {

constexpr std::array<std::uint8_t, 9> kSignedDataOid{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};

const char* const kNoCertificate =
    "Подпись создана без сертификата подписанта — Честный Знак по такой не узнает участника и документ отклонит. "
    "Обновите приложение; если не помогло, пришлите в поддержку справку по КриптоПро из настроек.";
const char* const kAttachedDocument =
    "Подпись получилась присоединённой (документ внутри подписи), а Честный Знак ждёт документ и подпись отдельно. "
    "Обновите приложение; если не помогло, пришлите в поддержку справку по КриптоПро из настроек.";
const char* const kEmptyAuth =
    "Подпись авторизации получилась без данных внутри, а Честный Знак ждёт их в подписи. Обновите приложение; если "
    "не помогло, пришлите в поддержку справку по КриптоПро из настроек.";

std::optional<DerElement> expect(Bytes input, std::uint8_t tag) {
  auto e = read_der_element(input);
  if (!e || e->tag != tag) return std::nullopt;
  return e;
}

// A missing element, one with another tag and an empty one all count as nothing there.
bool non_empty_a0(Bytes input) {
  auto e = read_der_element(input);
  return e && e->tag == 0xA0 && !e->content.empty();
}

struct Shape {
  bool has_content = false;
  bool has_certificates = false;
};

std::optional<Shape> read_shape(Bytes sig) {
  auto outer = expect(sig, 0x30);
  if (!outer) return std::nullopt;
  auto oid = expect(outer->content, 0x06);
  if (!oid || !std::ranges::equal(oid->content, kSignedDataOid)) return std::nullopt;
  auto explicit0 = expect(oid->rest, 0xA0);
  if (!explicit0) return std::nullopt;
  auto signed_data = expect(explicit0->content, 0x30);
  if (!signed_data) return std::nullopt;
  auto version = expect(signed_data->content, 0x02);
  if (!version) return std::nullopt;
  auto digests = expect(version->rest, 0x31);
  if (!digests) return std::nullopt;
  auto encap = expect(digests->rest, 0x30);
  if (!encap) return std::nullopt;
  auto content_type = expect(encap->content, 0x06);
  if (!content_type) return std::nullopt;
  // Both optional parts carry the tag 0xA0 and only their position tells them apart: after the
  // content type inside `encap` it is the data, after `encap` itself the certificates.
  return Shape{non_empty_a0(content_type->rest), non_empty_a0(encap->rest)};
}

}  // namespace

std::optional<DerElement> read_der_element(Bytes input) {
  if (input.empty()) return std::nullopt;
  const std::uint8_t tag = input[0];
  // Low five bits all set announce a tag number that continues in further bytes, a form not read
  // here.
  if ((tag & 0x1F) == 0x1F || input.size() < 2) return std::nullopt;
  const std::uint8_t first = input[1];
  std::size_t pos = 2;
  std::size_t length = 0;
  if (first < 0x80) {
    length = first;
  } else {
    // In the long form the low seven bits count the length bytes: 82 01 F4 means two bytes and a
    // length of 0x01F4 = 500. A count of zero is the indefinite form.
    const std::size_t count = first & 0x7F;
    if (count == 0 || count > 4 || count > input.size() - pos) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | input[pos + i];
    pos += count;
  }
  // Comparing with the remaining size avoids a sum that could overflow; `pos` cannot exceed
  // input.size() at this point.
  if (length > input.size() - pos) return std::nullopt;
  return DerElement{tag, input.subspan(pos, length), input.subspan(pos + length)};
}

Result<void> check_signature_shape(Bytes signature, SignatureKind kind) {
  const auto shape = read_shape(signature);
  if (!shape) return {};
  if (!shape->has_certificates) return fail(kNoCertificate);
  if (kind == SignatureKind::Document && shape->has_content) return fail(kAttachedDocument);
  if (kind == SignatureKind::Auth && !shape->has_content) return fail(kEmptyAuth);
  return {};
}

}  // namespace varnoket::crypto
