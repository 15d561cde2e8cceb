#pragma once
#include <cstdint>

namespace protocol {

// Why a byte string is not a valid message. The first problem found is reported.
enum class DecodeError : uint8_t {
  None = 0,
  Empty,          // no bytes at all
  TooLarge,       // beyond the bound of its direction (MaxEncodedBytes)
  UnknownCode,    // the first byte names no message
  Truncated,      // the input ended inside a field
  TrailingBytes,  // bytes left after the last field
  BadValueType,   // an unknown value type code
  TooLong,        // a string or array longer than its bound
  TooDeep,        // tables and arrays nested beyond MAX_NESTING_DEPTH
  TooManyValues,  // more than MAX_VALUES_PER_MESSAGE values
  DuplicateKey,   // a table names the same key twice
  BadBool,        // a bool byte other than 0 or 1
  OutOfRange,     // a field outside the range the message table allows
  BadVarint,      // a varint beyond 32 bits or longer than its value needs
};

const char* DecodeErrorName(DecodeError error);

}  // namespace protocol
