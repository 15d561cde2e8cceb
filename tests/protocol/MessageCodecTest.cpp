/*
 * Checks the message codec from both sides: the bytes Encode writes, the inputs Decode takes or
 * refuses, and that the two agree. The sample messages drive the round-trip, truncation and
 * random-mutation tests, while hand-written byte lists fix the layout and the DecodeError a
 * malformed input gives. Small helpers build raw events and messages of an exact encoded size, on
 * which the size-bound tests rest. The tests share no state, so they can run in any order.
 */
#include "protocol/MessageCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>

#include "SampleMessages.h"
#include "protocol/ByteReader.h"
#include "protocol/Limits.h"

using namespace protocol;

namespace {

// Takes ints so that hex bytes and type letters such as 'd' can stand in one list; each is cut to
// its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// Gives DecodeError::None for input that decodes, so a table of bad inputs can hold a good one
// too.
DecodeError ErrorOf(const std::vector<uint8_t>& bytes) { return Decode(bytes).error; }

// A RaiseEvent header (code 0x0C, event 1, receivers all) followed by a raw value.
std::vector<uint8_t> EventWithRawValue(std::vector<uint8_t> value) {
  std::vector<uint8_t> out = Bytes({0x0C, 1, 1});
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

}  // namespace

// Ties the samples to the protocol: a code that IsKnownCode accepts but no sample covers fails the
// second loop, so a new message needs an entry in SampleMessages.
TEST(MessageCodec, EveryMessageRoundTripsAndEveryCodeHasASample) {
  std::set<uint8_t> covered;
  for (const Message& m : protocol_test::SampleMessages()) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Encode(m, bytes)) << MessageName(static_cast<MessageCode>(CodeOf(m)));
    EXPECT_EQ(bytes[0], CodeOf(m));
    DecodeResult back = Decode(bytes);
    ASSERT_TRUE(back.Ok()) << MessageName(static_cast<MessageCode>(CodeOf(m))) << ": "
                           << DecodeErrorName(back.error);
    EXPECT_EQ(back.message, m);
    covered.insert(CodeOf(m));
  }
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int code = 0; code < 256; ++code) {
    if (IsKnownCode(static_cast<uint8_t>(code))) {
      EXPECT_TRUE(covered.count(static_cast<uint8_t>(code))) << "no sample for code " << code;
    }
  }
}

TEST(MessageCodec, EveryValueTypeRoundTrips) {
  Table nested{{"inner", Value(ValueArray{Value(), Value(true)})}};
  // Both ends of each kind: empty and filled containers, null inside an array, a table inside an
  // array. The smallest int32 is written as a subtraction because 2147483648 does not fit an int
  // literal.
  std::vector<Value> values = {
      Value(),
      Value(false),
      Value(true),
      Value(uint8_t{255}),
      Value(int32_t{-2147483647 - 1}),
      Value(int64_t{-9000000000000000000LL}),
      Value(-0.0f),
      Value(INFINITY),
      Value(3.141592653589793),
      Value(std::string()),
      Value(std::string("Победа")),
      Value(ByteArray{}),
      Value(ByteArray{0, 255, 7}),
      Value(IntArray{}),
      Value(IntArray{-1, 0, 2147483647}),
      Value(Vector4{1, -2, 0.5f, 1e30f}),
      Value(Table{}),
      Value(nested),
      Value(ValueArray{}),
      Value(ValueArray{Value(nested), Value(IntArray{1}), Value("x")}),
  };
  std::set<ValueType> types;
  for (const Value& v : values) {
    types.insert(v.Type());
    // An event is only the carrier here: its payload may be a value of any type, so one message
    // serves for all of them.
    EventReceived m{3, 9, v};
    DecodeResult back = Decode(Encode(m));
    ASSERT_TRUE(back.Ok()) << ValueTypeName(v.Type()) << ": " << DecodeErrorName(back.error);
    EXPECT_EQ(std::get<EventReceived>(back.message).payload, v) << ValueTypeName(v.Type());
    EXPECT_EQ(std::get<EventReceived>(back.message).payload.Type(), v.Type());
  }
  // Compares the types seen with the number of alternatives in the variant, so a value type added
  // there without a value in the list above fails.
  EXPECT_EQ(types.size(), std::variant_size_v<ValueVariant>);
}

TEST(MessageCodec, VectorTypeIsSixteenLittleEndianFloatsAfterCodeD) {
  // The vector is four floats, sixteen bytes, with no count before them. Each float goes low byte
  // first: 1.0 is 0x3F800000 and so ends in 0x3F.
  RaiseEvent m{7, Receivers::All, Value(Vector4{1.0f, -2.0f, 0.5f, 3.0f})};
  EXPECT_EQ(Encode(m), Bytes({0x0C, 0x07, 0x01, 'd',         //
                              0x00, 0x00, 0x80, 0x3F,        // 1.0
                              0x00, 0x00, 0x00, 0xC0,        // -2.0
                              0x00, 0x00, 0x00, 0x3F,        // 0.5
                              0x00, 0x00, 0x40, 0x40}));     // 3.0
}

TEST(MessageCodec, FieldsAreLittleEndianInTableOrder) {
  // Four different bytes in the first number show the byte order, and -2 shows two's complement:
  // 0xFFFFFFFE goes out as FE FF FF FF.
  EXPECT_EQ(Encode(Welcome{0x01020304, -2}), Bytes({0x40, 4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF}));
}

// States are most of the traffic: varint actor and view numbers, the data as the rest.
TEST(MessageCodec, StatesAreWrittenCompactly) {
  struct Case {
    const char* what;
    Message message;
    std::vector<uint8_t> bytes;
  };
  // A varint holds seven bits a byte, lowest first, with the top bit set on all but the last: 5001
  // is 39 * 128 + 9, hence 0x89 0x27. A relayed view is sent as its id less actor * 1000, so 5128
  // from actor 5 becomes 128, or 0x80 0x01.
  const std::vector<Case> cases = {
      {"a state, its view id whole", State{5001, {9, 8}}, Bytes({0x10, 0x89, 0x27, 9, 8})},
      {"an empty state", State{1, {}}, Bytes({0x10, 0x01})},
      {"a relayed state: the view by its number among the sender's", StateReceived{5, 5001, {1, 2, 3}},
       Bytes({0x4F, 0x05, 0x01, 1, 2, 3})},
      {"the 128th view takes two bytes", StateReceived{5, 5128, {7}}, Bytes({0x4F, 0x05, 0x80, 0x01, 7})},
      {"the largest actor", StateReceived{2000000, 2000000999, {}}, Bytes({0x4F, 0x80, 0x89, 0x7A, 0xE7, 0x07})},
  };
  // Each direction is held against the written bytes, not only against the other, so a mistake
  // made alike in encoder and decoder still shows.
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.message), c.bytes) << c.what;
    DecodeResult back = Decode(c.bytes);
    ASSERT_TRUE(back.Ok()) << c.what << ": " << DecodeErrorName(back.error);
    EXPECT_EQ(back.message, c.message) << c.what;
  }
  // What the decoder would refuse is not written: a view outside the sender's range, a
  // negative actor, data beyond the byte-array bound.
  std::vector<uint8_t> out;
  EXPECT_FALSE(Encode(StateReceived{5, 4001, {1}}, out));
  // Actor 5's views start at 5001; 5000 would be number 0, which the decoder refuses as well.
  EXPECT_FALSE(Encode(StateReceived{5, 5000, {1}}, out));
  EXPECT_FALSE(Encode(StateReceived{-5, 5001, {1}}, out));
  EXPECT_FALSE(Encode(State{1, TailBytes(MAX_BYTE_ARRAY + 1, 0)}, out));
  EXPECT_TRUE(Encode(State{1, TailBytes(MAX_BYTE_ARRAY, 0)}, out));
}

TEST(MessageCodec, MalformedVarintsAndViewNumbersAreRejected) {
  // A state for view 1 with one data byte too many. The data has no length field, so the bound is
  // checked against what is left of the message.
  std::vector<uint8_t> longTail = Bytes({0x10, 0x01});
  longTail.resize(longTail.size() + MAX_BYTE_ARRAY + 1, 0xAB);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    DecodeError error;
  };
  // 0x81 0x00 would be a second way to write 1, and refusing it keeps one encoding for each
  // number. The fifth byte has room for only four bits: 0x0F there still makes a 32-bit number,
  // though too big for int32, while 0x1F goes past 32 bits. 0x07 gives the largest int32, a valid
  // actor until its view id is worked out by multiplying by 1000.
  const std::vector<Case> cases = {
      {"a varint with a zero last byte", Bytes({0x10, 0x81, 0x00}), DecodeError::BadVarint},
      {"a zero in a longer form", Bytes({0x4F, 0x85, 0x00, 0x01}), DecodeError::BadVarint},
      {"a varint of six bytes", Bytes({0x10, 0x81, 0x80, 0x80, 0x80, 0x80, 0x01}), DecodeError::BadVarint},
      {"a varint beyond 32 bits", Bytes({0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}), DecodeError::BadVarint},
      {"a view id beyond int32", Bytes({0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), DecodeError::OutOfRange},
      {"an actor beyond int32", Bytes({0x4F, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01}), DecodeError::OutOfRange},
      {"view id zero", Bytes({0x10, 0x00}), DecodeError::OutOfRange},
      {"view number zero", Bytes({0x4F, 0x05, 0x00}), DecodeError::OutOfRange},
      {"actor zero", Bytes({0x4F, 0x00, 0x01}), DecodeError::OutOfRange},
      {"a view past int32 from a large actor", Bytes({0x4F, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x01}),
       DecodeError::OutOfRange},
      {"an unfinished varint", Bytes({0x4F, 0x05, 0x81}), DecodeError::Truncated},
      {"no view", Bytes({0x4F, 0x05}), DecodeError::Truncated},
      {"data beyond the byte-array bound", longTail, DecodeError::TooLong},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.bytes), c.error) << c.what;
}

TEST(MessageCodec, EveryTruncationAndTrailingByteIsRejected) {
  for (const Message& m : protocol_test::SampleMessages()) {
    std::vector<uint8_t> bytes = Encode(m);
    // A state's data is the rest of its message (ENet delivers messages whole): cut inside
    // the data or grown by a byte it is another state; cut before the data it is refused.
    size_t tail = 0;
    // For other messages tail stays 0, so the branch for allowed cuts below is never taken and
    // every shorter prefix must fail.
    if (const auto* s = std::get_if<State>(&m)) tail = s->data.size();
    if (const auto* s = std::get_if<StateReceived>(&m)) tail = s->data.size();
    for (size_t n = 0; n < bytes.size(); ++n) {
      DecodeResult r = Decode(std::span(bytes.data(), n));
      // The sample State has a code byte, two bytes of view id and 14 of data, 17 in all: cuts at
      // 3 to 16 decode as shorter states, cuts at 0 to 2 are refused.
      if (n >= bytes.size() - tail && n > 0) {
        EXPECT_TRUE(r.Ok()) << MessageName(static_cast<MessageCode>(bytes[0])) << " cut at " << n;
        continue;
      }
      EXPECT_FALSE(r.Ok()) << MessageName(static_cast<MessageCode>(bytes[0])) << " cut at " << n;
      // A refused input must leave no half-read message behind for a caller to use.
      EXPECT_TRUE(std::holds_alternative<std::monostate>(r.message));
    }
    bytes.push_back(0);
    if (std::holds_alternative<State>(m) || std::holds_alternative<StateReceived>(m))
      EXPECT_TRUE(Decode(bytes).Ok());
    else
      EXPECT_EQ(ErrorOf(bytes), DecodeError::TrailingBytes);
  }
}

TEST(MessageCodec, MalformedInputsAreRejectedWithTheirReason) {
  std::vector<uint8_t> deep;
  // Each turn opens an array ('z') of one element, its count in two bytes; the null added after
  // the loop closes the innermost, one level deeper than allowed.
  for (size_t i = 0; i < MAX_NESTING_DEPTH + 1; ++i) deep.insert(deep.end(), {'z', 1, 0});
  deep.push_back('*');
  std::vector<uint8_t> longString = Bytes({0x0C, 1, 1, 's'});
  longString.insert(longString.end(), {0x01, 0x10});  // 4097 bytes announced
  // The announced characters are all present, so the error can come only from the length bound and
  // not from missing bytes.
  longString.resize(longString.size() + 4097, 'a');
  std::vector<uint8_t> manyNulls = Bytes({0x0C, 1, 1, 'z', 0x00, 0x01});  // 256 elements
  manyNulls.resize(manyNulls.size() + 256, '*');
  // An Rpc whose args hold 16 arrays of 256 nulls: 4112 values in about 4 KiB.
  std::vector<uint8_t> tooManyValues = Bytes({0x0F, 1, 0, 0, 0, 1, 0, 'm', 1, 16, 0});
  // Each inner array is as long as manyNulls, which is accepted on its own, so it is the total
  // over the whole message that is refused.
  for (int i = 0; i < 16; ++i) {
    tooManyValues.insert(tooManyValues.end(), {'z', 0x00, 0x01});
    tooManyValues.resize(tooManyValues.size() + 256, '*');
  }

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    DecodeError error;
  };
  // The lying counts announce 255 values with none following, and 1024 ints with two bytes
  // following: the reader must stop with an error, not trust the count.
  std::vector<Case> cases = {
      {"empty", {}, DecodeError::Empty},
      {"unknown code", Bytes({0xFF}), DecodeError::UnknownCode},
      {"code zero", Bytes({0x00}), DecodeError::UnknownCode},
      {"bool 2", Bytes({0x0A, 2, 0}), DecodeError::BadBool},
      {"receivers 3", Bytes({0x0C, 1, 3, '*'}), DecodeError::OutOfRange},
      {"unknown value type", EventWithRawValue({'?'}), DecodeError::BadValueType},
      {"string longer than bound", longString, DecodeError::TooLong},
      {"array of 256 nulls is fine", manyNulls, DecodeError::None},
      {"nesting too deep", EventWithRawValue(deep), DecodeError::TooDeep},
      {"duplicate key", EventWithRawValue({'h', 2, 0, 1, 0, 'k', '*', 1, 0, 'k', '*'}),
       DecodeError::DuplicateKey},
      {"lying array count", EventWithRawValue({'z', 0xFF, 0x00}), DecodeError::Truncated},
      {"lying int array count", EventWithRawValue({'n', 0x00, 0x04, 1, 2}), DecodeError::Truncated},
      {"non-positive actor", Bytes({0x13, 0, 0, 0, 0}), DecodeError::OutOfRange},
      {"empty room name", Bytes({0x05, 0, 0}), DecodeError::OutOfRange},
      {"name beyond 64 bytes", [] {
         std::vector<uint8_t> b = Bytes({0x05, 65, 0});
         b.resize(b.size() + 65, 'r');
         return b;
       }(), DecodeError::OutOfRange},
      {"NaN position", [] {
         std::vector<uint8_t> b = Encode(Instantiate{"T", {}, {}, 0, {}});
         // Encode refuses NaN, so a valid message is patched instead. The name "T" ends at offset
         // 3 after the code byte and a two-byte length, so x starts at 4; 0x7FC00000 is a NaN.
         b[4] = 0x00; b[5] = 0x00; b[6] = 0xC0; b[7] = 0x7F;  // x = NaN
         return b;
       }(), DecodeError::OutOfRange},
      {"too many values", tooManyValues, DecodeError::TooManyValues},
      {"beyond the message size", std::vector<uint8_t>(MAX_MESSAGE_BYTES + 1, 0x0C), DecodeError::TooLarge},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.bytes), c.error) << c.what;
}

TEST(MessageCodec, EncoderRefusesWhatTheDecoderWouldRefuse) {
  // Starts with bytes in it, so that the check for empty after the first refusal proves Encode
  // clears the buffer when it fails.
  std::vector<uint8_t> out{1, 2, 3};
  EXPECT_FALSE(Encode(JoinRoom{""}, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(Encode(Hello{"1.0", std::string(MAX_NAME_BYTES + 1, 'n')}, out));
  EXPECT_FALSE(Encode(EventReceived{1, 1, Value(std::string(MAX_STRING_BYTES + 1, 's'))}, out));
  EXPECT_FALSE(Encode(State{1, TailBytes(MAX_BYTE_ARRAY + 1)}, out));
  EXPECT_FALSE(Encode(Instantiate{"T", {NAN, 0, 0, 0}, {}, 0, {}}, out));
  // The cast makes a receivers value outside the enum's named ones, which the type alone does not
  // prevent.
  EXPECT_FALSE(Encode(RaiseEvent{1, static_cast<Receivers>(7), Value()}, out));
  // A default Message holds std::monostate, which has no code to write.
  EXPECT_FALSE(Encode(Message{}, out));
  Value deep;
  // Each turn wraps the value so far in one more array, ending one level beyond the bound.
  for (size_t i = 0; i < MAX_NESTING_DEPTH + 1; ++i) deep = Value(ValueArray{deep});
  EXPECT_FALSE(Encode(RaiseEvent{1, Receivers::All, deep}, out));
  // A message whose parts are all within bounds can still exceed the whole-message bound.
  ValueArray big(20, Value(std::string(MAX_STRING_BYTES, 'b')));
  EXPECT_FALSE(Encode(Rpc{1, "m", Receivers::All, big}, out));
}

TEST(MessageCodec, RandomBytesNeverCrashAndAcceptedInputIsCanonical) {
  // The fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 rng(1234);
  std::vector<std::vector<uint8_t>> seeds;
  for (const Message& m : protocol_test::SampleMessages()) seeds.push_back(Encode(m));
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::vector<uint8_t> bytes = seeds[rng() % seeds.size()];
    int flips = 1 + rng() % 4;
    // Overwrites one to four positions with random bytes; the length stays as it was, so this
    // tests changed contents rather than cuts.
    for (int f = 0; f < flips && !bytes.empty(); ++f) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    DecodeResult r = Decode(bytes);
    if (!r.Ok()) continue;
    ++accepted;
    // What decodes re-encodes to the very same bytes (floats keep their bit patterns).
    std::vector<uint8_t> again;
    ASSERT_TRUE(Encode(r.message, again));
    EXPECT_EQ(again, bytes);
  }
  // Without this the test would pass even if nothing decoded and the comparison above never ran.
  EXPECT_GT(accepted, 0);
}

TEST(ByteReader, FirstErrorSticksAndLaterReadsYieldZero) {
  std::vector<uint8_t> bytes{1, 2, 3};
  ByteReader r(bytes);
  EXPECT_EQ(r.U8(), 1);
  // U32 needs four bytes and finds two, so it fails and yields 0 instead of a partly read number.
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.Error(), DecodeError::Truncated);
  EXPECT_EQ(r.U8(), 0);  // a byte is left, but the reader stays failed
  // A later failure does not replace the first, which is the one that tells what was wrong with
  // the input.
  r.Fail(DecodeError::BadBool);
  EXPECT_EQ(r.Error(), DecodeError::Truncated);
  // A failed reader reports nothing left although bytes remain unread, so a loop that runs while
  // data remains comes to an end.
  EXPECT_EQ(r.Remaining(), 0u);
}

namespace {

// A value array of strings whose encoding takes exactly `bytes` bytes (at least 3).
Value Filler(size_t bytes) {
  ValueArray strings;
  size_t left = bytes - 3;  // 'z' and the count
  while (left > 0) {
    size_t n = std::min<size_t>(MAX_STRING_BYTES, left - 3);  // 's' and the length
    // A remainder of one or two bytes could not hold a string's three-byte header. With
    // MAX_STRING_BYTES + 4 left, a full string would leave 1; shortened by three it leaves 4, just
    // right for a string of one character.
    if (left - (n + 3) > 0 && left - (n + 3) < 3) n -= 3;     // leave room for one more string
    strings.push_back(Value(std::string(n, 'f')));
    left -= n + 3;
  }
  return Value(std::move(strings));
}

// make(filler) with the filler sized so that the message encodes to exactly `bytes` bytes.
template <class Make>
Message Sized(Make make, size_t bytes) {
  std::vector<uint8_t> small;
  EXPECT_TRUE(Encode(make(Value(ValueArray{})), small));
  // The small message already holds an empty array of three bytes, which the filler replaces,
  // hence the + 3. If it takes 10 bytes and 100 are wanted, the filler is 93 and the other 7 stay.
  return make(Filler(bytes - small.size() + 3));
}

}  // namespace

TEST(MessageCodec, WhateverAClientMaySendStillFitsOnceTheServerRelaysIt) {
  // Each client message at its largest, next to the message the server makes of it.
  struct Case {
    const char* what;
    std::function<Message(Value)> sent;
    std::function<Message(Value)> relayed;
  };
  // The largest view id made from it, 2000000999, still fits an int32.
  const int32_t actor = 2000000;  // the largest actor number the server hands out
  const std::string name(MAX_NAME_BYTES, 'n');
  const std::vector<Case> cases = {
      {"an event", [](Value f) { return Message(RaiseEvent{99, Receivers::All, f}); },
       [&](Value f) { return Message(EventReceived{actor, 99, f}); }},
      {"a call", [&](Value f) { return Message(Rpc{actor * 1000 + 999, name, Receivers::Others, {f}}); },
       [&](Value f) { return Message(RpcReceived{actor, actor * 1000 + 999, name, {f}}); }},
      {"room properties", [](Value f) { return Message(SetRoomProperties{{{"k", f}}}); },
       [&](Value f) { return Message(RoomPropertiesChanged{actor, {{"k", f}}}); }},
      {"player properties", [&](Value f) { return Message(SetPlayerProperties{actor, {{"k", f}}}); },
       [&](Value f) { return Message(PlayerPropertiesChanged{actor, actor, {{"k", f}}}); }},
      {"an object", [&](Value f) { return Message(Instantiate{name, {}, {}, 0, {f}}); },
       [&](Value f) { return Message(ObjectInstantiated{actor, actor * 1000 + 999, name, {}, {}, {f}}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes;
    Message largest = Sized(c.sent, MAX_CLIENT_MESSAGE_BYTES);
    ASSERT_TRUE(Encode(largest, bytes));
    EXPECT_EQ(bytes.size(), MAX_CLIENT_MESSAGE_BYTES);
    EXPECT_TRUE(Decode(bytes).Ok());
    // One byte more is refused at the client's bound, though the server's form of a message may be
    // longer.
    EXPECT_FALSE(Encode(Sized(c.sent, MAX_CLIENT_MESSAGE_BYTES + 1), bytes));

    // The server's form of the largest one is within what a client accepts.
    std::vector<uint8_t> small;
    ASSERT_TRUE(Encode(c.sent(Value(ValueArray{})), small));
    // The filler is sized by the client's form and then put into the server's, which carries the
    // sender's actor number: an event's header grows from three bytes to six.
    Value filler = Filler(MAX_CLIENT_MESSAGE_BYTES - small.size() + 3);
    ASSERT_TRUE(Encode(c.relayed(filler), bytes));
    EXPECT_LE(bytes.size(), MAX_MESSAGE_BYTES);
    EXPECT_TRUE(Decode(bytes).Ok());
  }
}

TEST(MessageCodec, AClientsMessageBeyondItsBoundIsTooLargeWhereAServersIsNot) {
  // The same bytes after the header: an event as the server sends it, and as a client would.
  std::vector<uint8_t> relayed;
  // The six-byte header brings this to four over the client's bound; under the client's three-byte
  // header the same filler is one over.
  ASSERT_TRUE(Encode(EventReceived{1, 9, Filler(MAX_CLIENT_MESSAGE_BYTES + 1 - 3)}, relayed));
  ASSERT_EQ(relayed.size(), MAX_CLIENT_MESSAGE_BYTES + 4);
  EXPECT_TRUE(Decode(relayed).Ok());
  std::vector<uint8_t> sent = {0x0C, 9, static_cast<uint8_t>(Receivers::All)};
  // Skips the relayed header: the code, four bytes of actor and the event number.
  sent.insert(sent.end(), relayed.begin() + 6, relayed.end());
  ASSERT_EQ(sent.size(), MAX_CLIENT_MESSAGE_BYTES + 1);
  EXPECT_EQ(ErrorOf(sent), DecodeError::TooLarge);
  sent.erase(sent.end() - 1);
  EXPECT_EQ(ErrorOf(sent), DecodeError::Truncated);  // the same layout within the bound is read
}

TEST(MessageCodec, FootprintsAreWhatTablesAndListsTakeInAMessage) {
  Table t{{"r", Value(int32_t{1})}, {"list", Value(ValueArray{Value(), Value("x")})}};
  std::vector<uint8_t> with, without;
  ASSERT_TRUE(Encode(SetRoomProperties{t}, with));
  ASSERT_TRUE(Encode(SetRoomProperties{{}}, without));
  // The count of two bytes is in both messages and cancels out in the difference, so it is added
  // back.
  EXPECT_EQ(FootprintOf(t).bytes, with.size() - without.size() + 2);
  // The integer, the list itself and the list's two elements: containers count as values too.
  EXPECT_EQ(FootprintOf(t).values, 4u);
  // Two bytes for the count, then for each string two bytes of length and its characters.
  EXPECT_EQ(FootprintOf(StringList{"level", "map"}).bytes, 2u + 7 + 5);
}
