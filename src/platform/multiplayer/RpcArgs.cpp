/*
 * Builds the warning for a remote call whose arguments did not fit its handler, setting the types
 * that arrived beside the expected ones.
 */
#include "platform/multiplayer/RpcArgs.h"

#include "platform/engine/Log.h"

namespace mp {

// Gives an empty string for no arguments, so the warning then ends in "got ()".
std::string DescribeTypes(const protocol::ValueArray& values) {
  std::string out;
  for (const protocol::Value& v : values) {
    if (!out.empty()) out += ", ";
    out += protocol::ValueTypeName(v.Type());
  }
  return out;
}

namespace detail {

void LogDroppedCall(const std::string& method, const std::string& expected, const protocol::ValueArray& args) {
  engine::Log::Warning("remote call " + method + " dropped: expected (" + expected + "), got (" +
                       DescribeTypes(args) + ")");
}

}  // namespace detail
}  // namespace mp
