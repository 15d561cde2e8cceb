/*
 * Turns UTF-8 player names into text that can be compared, and judges them, with ICU doing the
 * Unicode work. Each function rejects malformed UTF-8 first, because ICU's conversion puts
 * replacement characters in place of bad bytes, and different broken names could then give one
 * result. The functions that derive text answer none when they fail, while the yes-or-no tests
 * answer true for a name they cannot judge, so callers see it as suspect. The skeleton and script
 * functions share one spoof checker, built on first use.
 */
#include "server/accounts/UserNames.h"

#include <unordered_map>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>
#include <unicode/utf8.h>

#include <memory>

namespace accounts {
namespace {

// U8_NEXT moves i past one sequence and leaves c negative when that sequence is malformed. Empty
// text passes.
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

icu::UnicodeString FromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

struct SpoofCheckerCloser {
  void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};
using SpoofChecker = std::unique_ptr<USpoofChecker, SpoofCheckerCloser>;

// The checker for skeletons and scripts. It is configured once and only read afterwards,
// which ICU allows from several threads at a time.
const USpoofChecker* Checker() {
  // A static local is initialised once even when several threads arrive together. If the setup
  // fails the pointer stays null for the life of the process, so NameSkeleton then answers none
  // and MixesScripts true for every name.
  static const SpoofChecker checker = [] {
    UErrorCode status = U_ZERO_ERROR;
    SpoofChecker made(uspoof_open(&status));
    uspoof_setChecks(made.get(), USPOOF_CONFUSABLE | USPOOF_RESTRICTION_LEVEL | USPOOF_MIXED_NUMBERS,
                     &status);
    uspoof_setRestrictionLevel(made.get(), USPOOF_SINGLE_SCRIPT_RESTRICTIVE);
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return checker.get();
}

}  // namespace

namespace {

// The confusables skeleton with the combining marks left out. The skeleton is decomposed, so
// its marks stand apart from their letters.
icu::UnicodeString BareSkeleton(const USpoofChecker* checker, const icu::UnicodeString& text,
                                UErrorCode& status) {
  icu::UnicodeString skeleton;
  uspoof_getSkeletonUnicodeString(checker, 0, text, skeleton, &status);
  icu::UnicodeString bare;
  // The string is UTF-16, so a character beyond U+FFFF takes two units; U16_LENGTH steps over both
  // and no half of a pair is read as a character.
  for (int32_t i = 0; i < skeleton.length();) {
    const UChar32 c = skeleton.char32At(i);
    const int8_t type = u_charType(c);
    if (type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK) bare.append(c);
    i += U16_LENGTH(c);
  }
  return bare;
}

}  // namespace

std::optional<std::string> NameSkeleton(std::string_view name) {
  if (!IsValidUtf8(name)) return std::nullopt;
  const USpoofChecker* checker = Checker();
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
  if (!checker || U_FAILURE(status)) return std::nullopt;
  // The skeleton before folding, where a capital "I" still looks like "l"; then folded, and
  // the skeleton once more for the look-alikes among small letters. Prototypes may be
  // capitals ("0" becomes "O"), hence the last fold.
  const icu::UnicodeString typed = nfkc->normalize(FromUtf8(name), status);
  if (U_FAILURE(status)) return std::nullopt;
  // For example, "C0le" has the skeleton "COle" and folds to "cole", the same text that "cole"
  // reaches.
  const icu::UnicodeString once = fold->normalize(BareSkeleton(checker, typed, status), status);
  if (U_FAILURE(status)) return std::nullopt;
  const icu::UnicodeString key = fold->normalize(BareSkeleton(checker, once, status), status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out;
  key.toUTF8String(out);
  return out;
}

bool MixesScripts(std::string_view name) {
  if (!IsValidUtf8(name)) return true;
  const USpoofChecker* checker = Checker();
  if (!checker) return true;
  UErrorCode status = U_ZERO_ERROR;
  const int32_t failed = uspoof_check2UnicodeString(checker, FromUtf8(name), nullptr, &status);
  if (U_FAILURE(status)) return true;
  // The result is a bit set of the checks that failed. USPOOF_MIXED_NUMBERS catches digits from
  // different numeral systems in one name, which the script restriction alone need not report.
  return (failed & (USPOOF_RESTRICTION_LEVEL | USPOOF_MIXED_NUMBERS)) != 0;
}

std::optional<std::string> CanonicalNameKey(std::string_view name) {
  if (!IsValidUtf8(name)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::nullopt;
  const icu::UnicodeString typed = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  icu::UnicodeString key = nfc->normalize(typed, status);
  // Full folding can change the length: "Straße" becomes "strasse" and so shares its key with
  // "STRASSE".
  key.foldCase(U_FOLD_CASE_DEFAULT);
  // Folding can undo composition (a folded letter may decompose), so compose again.
  key = nfc->normalize(key, status);
  // One test covers both normalizations, as ICU calls return at once when the status already holds
  // a failure.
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
    // Some characters that show nothing are letters by category, such as the Hangul filler U+3164,
    // so the category test above does not find them.
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return true;
  }
  return false;
}

std::vector<std::pair<std::string, std::string>> SkeletonsOfExistingNames(
    const std::vector<std::string>& names, const std::function<void(const std::string&)>& log) {
  std::vector<std::pair<std::string, std::string>> held;
  std::unordered_map<std::string, std::string> holders;
  for (const std::string& name : names) {
    const auto skeleton = NameSkeleton(name);
    if (!skeleton) continue;
    // emplace leaves an existing entry alone, so for a repeated skeleton the holder is still the
    // first name, which the warning then mentions. Names without a skeleton were skipped and are
    // absent from the result.
    const auto [holder, fresh] = holders.emplace(*skeleton, name);
    if (!fresh) {
      if (log) log("warning: account " + name + " looks like " + holder->second);
      continue;
    }
    held.emplace_back(name, *skeleton);
  }
  return held;
}

}  // namespace accounts
