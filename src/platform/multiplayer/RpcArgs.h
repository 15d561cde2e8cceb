#pragma once
// Typed remote-call handlers. Arguments travel as protocol values; a handler declares the
// C++ types it expects and gets them unpacked, or the call is dropped with a log line when
// the count or a type does not match (a peer of another version, a forged call).
//
//   view.RegisterRpc<std::string, std::string, int32_t>(*this, "RegisterHit",
//       [this](const std::string& src, const std::string& dst, int32_t damage,
//              const mp::MessageInfo& info) { ... });
//
// Accepted argument types: bool, uint8_t, int32_t, int64_t, float, double, std::string,
// protocol::ByteArray, protocol::IntArray, protocol::Vector4, protocol::Table,
// protocol::ValueArray. Exact types only: an int32 argument does not stand for a float.

#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include "platform/multiplayer/ClientTypes.h"
#include "protocol/Value.h"

namespace mp {

using RpcHandler = std::function<void(const protocol::ValueArray& args, const MessageInfo& info)>;

// "string, string, int32": the types of values, for log lines.
std::string DescribeTypes(const protocol::ValueArray& values);

namespace detail {

template <class T>
const char* RpcTypeName() {
  using protocol::ValueType;
  if constexpr (std::is_same_v<T, bool>) return protocol::ValueTypeName(ValueType::Bool);
  else if constexpr (std::is_same_v<T, uint8_t>) return protocol::ValueTypeName(ValueType::Byte);
  else if constexpr (std::is_same_v<T, int32_t>) return protocol::ValueTypeName(ValueType::Int32);
  else if constexpr (std::is_same_v<T, int64_t>) return protocol::ValueTypeName(ValueType::Int64);
  else if constexpr (std::is_same_v<T, float>) return protocol::ValueTypeName(ValueType::Float);
  else if constexpr (std::is_same_v<T, double>) return protocol::ValueTypeName(ValueType::Double);
  else if constexpr (std::is_same_v<T, std::string>) return protocol::ValueTypeName(ValueType::String);
  else if constexpr (std::is_same_v<T, protocol::ByteArray>) return protocol::ValueTypeName(ValueType::ByteArray);
  else if constexpr (std::is_same_v<T, protocol::IntArray>) return protocol::ValueTypeName(ValueType::IntArray);
  else if constexpr (std::is_same_v<T, protocol::Vector4>) return protocol::ValueTypeName(ValueType::Vector4);
  else if constexpr (std::is_same_v<T, protocol::Table>) return protocol::ValueTypeName(ValueType::Table);
  else if constexpr (std::is_same_v<T, protocol::ValueArray>) return protocol::ValueTypeName(ValueType::Array);
  else static_assert(sizeof(T) == 0, "not a remote-call argument type");
}

template <class... A>
std::string ExpectedTypes() {
  std::string out;
  ((out += (out.empty() ? "" : ", "), out += RpcTypeName<A>()), ...);
  return out;
}

void LogDroppedCall(const std::string& method, const std::string& expected, const protocol::ValueArray& args);

template <class... A, class F, size_t... I>
bool InvokeTyped(F& fn, const protocol::ValueArray& args, const MessageInfo& info, std::index_sequence<I...>) {
  if (args.size() != sizeof...(A)) return false;
  if (!(args[I].template Is<A>() && ...)) return false;
  if constexpr (std::is_invocable_v<F&, const A&..., const MessageInfo&>)
    fn(*args[I].template As<A>()..., info);
  else
    fn(*args[I].template As<A>()...);
  return true;
}

}  // namespace detail

// Wraps a typed function (with or without a trailing const MessageInfo&) as an RpcHandler.
template <class... A, class F>
RpcHandler TypedRpc(std::string method, F fn) {
  return [method = std::move(method), fn = std::move(fn)](const protocol::ValueArray& args,
                                                          const MessageInfo& info) mutable {
    if (!detail::InvokeTyped<A...>(fn, args, info, std::index_sequence_for<A...>{}))
      detail::LogDroppedCall(method, detail::ExpectedTypes<A...>(), args);
  };
}

// Converts a C++ argument of RPC(...) to its protocol value (int literals become int32).
template <class T>
protocol::Value ToRpcValue(T&& v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, int> || std::is_same_v<D, short>) return protocol::Value(static_cast<int32_t>(v));
  else if constexpr (std::is_same_v<D, long> || std::is_same_v<D, long long>) return protocol::Value(static_cast<int64_t>(v));
  else return protocol::Value(std::forward<T>(v));
}

}  // namespace mp
