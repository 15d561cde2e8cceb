#pragma once

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace accounts
