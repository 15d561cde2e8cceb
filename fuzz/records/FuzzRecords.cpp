// Fuzz entry: the JSON records that arrive from outside.
//  - The game client's readers of the user record and the configuration (UserFB, ConfigFB):
//    any text gives a record or nothing, never an exception, and a record read once writes out
//    to text that reads back to the same record.
//  - The accounts service's checks of a request body, called the way PUT /v1/users calls them:
//    size bound, depth-bounded parse, member types, then the merge with the stored record.
//    Whatever passes must leave a stored record that still passes the checks, keeps the
//    stored name, groups, balances, cups and tanks and an empty password, selects only an
//    owned or default tank, and that the client can read.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "account/Config.h"
#include "account/ConfigFB.h"
#include "account/UserFB.h"
#include "server/accounts/AccountServerOptions.h"
#include "server/accounts/Economy.h"
#include "server/accounts/RecordRules.h"

namespace {

namespace rules = accounts::rules;

void Check(bool ok) {
  if (!ok) std::abort();
}

int Depth(const rules::Json& v) {
  int deepest = 0;
  if (v.is_structured())
    for (const auto& e : v) deepest = std::max(deepest, Depth(e));
  return v.is_structured() ? deepest + 1 : 0;
}

void ClientReaders(std::string_view text) {
  if (auto user = UserFB::Parse(text)) {
    const std::string once = user->ToJsonText();
    auto again = UserFB::Parse(once);
    Check(again.has_value() && again->ToJsonText() == once);
  }
  if (auto config = ConfigFB::Parse(text)) {
    const std::string once = config->ToJson().dump();
    auto again = ConfigFB::Parse(once);
    Check(again.has_value() && again->ToJson().dump() == once);
    Config installed(*config);
    (void)installed;
  }
}

void ServicePutUser(std::string_view body) {
  const accounts::AccountServerOptions options;
  const std::string name = "Tester";
  if (body.size() > options.maxUserRecordBytes) return;
  std::string error;
  auto incoming = rules::ParseObject(body, options.maxJsonDepth, &error);
  if (!incoming) {
    Check(!error.empty());
    return;
  }
  Check(Depth(*incoming) <= options.maxJsonDepth);
  (void)rules::CheckConfigRecord(*incoming);
  if (!rules::CheckUserRecord(*incoming).empty()) return;
  const auto sentName = incoming->find("name");
  if (sentName != incoming->end() && sentName->get_ref<const std::string&>() != name) return;

  rules::Json stored = rules::NewUserRecord(name, accounts::NEW_RECORD_VERSION, "2024-05-01");
  stored["groups"] = rules::Json::array({"tester"});
  stored["_gold"] = 500;
  stored["tanks"] = rules::Json::array({"SU-76M"});
  const rules::Json merged = accounts::economy::MergeClientSettings(stored, std::move(*incoming));
  Check(rules::CheckUserRecord(merged).empty());
  // The balances, cups and tanks are the stored ones whatever the client sent; the selection
  // is empty, a default tank or an owned one.
  for (const char* kept : {"_gold", "_silver", "_cups", "_maxCupsCount", "tanks"}) Check(merged.at(kept) == stored.at(kept));
  if (const auto selected = merged.find("_selectedTank"); selected != merged.end()) {
    const std::string tank = selected->get<std::string>();
    Check(tank.empty() || tank == "SU-76M" || accounts::economy::IsDefaultTank(tank));
  }
  Check(merged.at("name") == name);
  Check(!merged.contains("password") || merged.at("password") == "");
  const auto groups = merged.find("groups");
  Check(groups != merged.end() && groups->is_array() &&
        std::find(groups->begin(), groups->end(), rules::Json("tester")) != groups->end());
  const std::string text = merged.dump();
  Check(UserFB::Parse(text).has_value());
  (void)rules::ClientView(merged).dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ClientReaders(text);
  ServicePutUser(text);
  std::string error;
  if (auto value = rules::ParseValue(text, 16, &error)) Check(Depth(*value) <= 16);
  (void)rules::IsValidUserName(text);
  return 0;
}
