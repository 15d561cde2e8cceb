#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace accounts {

// Two names that look the same to players must not belong to two accounts. Names are stored
// as typed; the accounts table keeps beside each one its canonical key (Unicode NFC, then
// full case folding, then NFC again), and a unique index on the key decides "taken".

// The canonical key of a UTF-8 name; none when the text is not valid UTF-8.
std::optional<std::string> CanonicalNameKey(std::string_view name);

// True when the name holds a character that shows nothing or reorders text: format (Cf) and
// control (Cc) characters and default-ignorable code points such as the zero-width space and
// joiner, the byte order mark, the soft hyphen and the bidirectional controls. Such names
// can imitate another player's; new accounts may not use them. Invalid UTF-8 counts too.
bool HasInvisibleCharacters(std::string_view name);

// What a name looks like, for telling look-alikes apart: compatibility forms and case folded
// away (NFKC_Casefold, so a fullwidth "Ｃａｓｅｙ" is "casey"), each character replaced by
// the one it is confused with (the Unicode confusables skeleton, so a Cyrillic "а" or a Greek
// "ο" is the Latin letter, "ı" is "i", "0" is "o"), accents and other combining marks dropped
// (a dot above a letter is lost at a kill line's size), and folded once more. Two names with
// one skeleton look the same to players; the store keeps it beside each name under a unique
// index. None when the text is not valid UTF-8.
std::optional<std::string> NameSkeleton(std::string_view name);

// True when the name's letters come from more than one script (a Latin name with one
// Cyrillic letter in it). Digits, spaces and the usual separators belong to every script;
// scripts written together (Japanese kana with Han) count as one.
bool MixesScripts(std::string_view name);

// The skeletons a store gives its accounts from before skeletons, as (name, skeleton) pairs:
// of names that look alike only the first in the order given holds the skeleton (the unique
// index allows one), and each later one is logged; all keep logging in under their names.
std::vector<std::pair<std::string, std::string>> SkeletonsOfExistingNames(
    const std::vector<std::string>& names, const std::function<void(const std::string&)>& log);

}  // namespace accounts
