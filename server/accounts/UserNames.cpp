#include "server/accounts/UserNames.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace accounts {
namespace {

bool IsValidUtf8(std::string_view text) {
  int32_t i = 0;
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, length, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> CanonicalNameKey(std::string_view name) {
  if (!IsValidUtf8(name)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::nullopt;
  const icu::UnicodeString typed = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  icu::UnicodeString key = nfc->normalize(typed, status);
  key.foldCase(U_FOLD_CASE_DEFAULT);
  // Folding can undo composition (a folded letter may decompose), so compose again.
  key = nfc->normalize(key, status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  key.toUTF8String(out);
  return out;
}

bool HasInvisibleCharacters(std::string_view name) {
  int32_t i = 0;
  const auto length = static_cast<int32_t>(name.size());
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(name.data(), i, length, c);
    if (c < 0) return true;
    const int8_t type = u_charType(c);
    if (type == U_FORMAT_CHAR || type == U_CONTROL_CHAR) return true;
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return true;
  }
  return false;
}

}  // namespace accounts
