/*
 * Applies purchases, sales, rewards and payouts to a stored user record, using prices and steps
 * held by the catalog and figures from the configuration. Catalog::Load fills the tanks before the
 * hero way, because a tank step is accepted only if its tank is already known. An operation makes
 * its refusal checks before its first write and then returns an Outcome with a JSON detail.
 * Balances are read through IntOf and written through SetBalance, which share the member names
 * below. Daily counts and other history come in as arguments, since nothing here stores them.
 */
#include "server/accounts/Economy.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>

#include "account/DefaultTanks.h"

namespace accounts::economy {
namespace {

constexpr const char* GOLD = "_gold";
constexpr const char* SILVER = "_silver";
constexpr const char* CUPS = "_cups";
constexpr const char* MAX_CUPS = "_maxCupsCount";
constexpr const char* SELECTED = "_selectedTank";
constexpr const char* TANKS = "tanks";

// The members of UserFB in their stored order.
const std::vector<std::string>& UserFbOrder() {
  static const std::vector<std::string> order{GOLD,     SILVER,  CUPS,    MAX_CUPS,   SELECTED,
                                              "chatOn", "isSecondControl", "name", "password",
                                              TANKS,    "groups", "security", "version",
                                              "lastConnection"};
  return order;
}

// A missing member or one that is not a JSON integer, such as "50" or 50.0, reads as 0, so a new
// record needs no balances set up first.
std::int64_t IntOf(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || !it->is_number_integer()) return 0;
  return it->get<std::int64_t>();
}

// Stores a balance clamped to 0..INT_MAX: sums saturate instead of wrapping round.
void SetBalance(Json& record, const char* key, std::int64_t value) {
  // Examples: 2147483000 + 1000 is stored as 2147483647, and 30 - 50 as 0. The sum is made in 64
  // bits by the caller, so it is still exact when it gets here.
  record[key] = std::clamp<std::int64_t>(value, 0, INT_MAX);
}

// A missing or malformed list counts as owning nothing, and entries that are not strings are
// skipped. Default tanks appear here only if the record lists them.
std::vector<std::string> Owned(const Json& record) {
  std::vector<std::string> owned;
  const auto it = record.find(TANKS);
  if (it == record.end() || !it->is_array()) return owned;
  for (const Json& t : *it) {
    if (t.is_string()) owned.push_back(t.get<std::string>());
  }
  return owned;
}

bool Owns(const Json& record, const std::string& tank) {
  const auto owned = Owned(record);
  return std::find(owned.begin(), owned.end(), tank) != owned.end();
}

void AddTank(Json& record, const std::string& tank) {
  // push_back needs an array, so a list that is missing or of another type is first replaced by an
  // empty one.
  if (!record.contains(TANKS) || !record[TANKS].is_array()) record[TANKS] = Json::array();
  if (!Owns(record, tank)) record[TANKS].push_back(tank);
}

// Rebuilds the list from Owned, so repeated entries of the tank all go, entries that are not
// strings go with them, and a missing list becomes an empty array.
void RemoveTank(Json& record, const std::string& tank) {
  Json kept = Json::array();
  for (const std::string& t : Owned(record)) {
    if (t != tank) kept.push_back(t);
  }
  record[TANKS] = std::move(kept);
}

Outcome Refuse(int status, std::string error) { return Outcome{status, std::move(error), {}, false}; }

Outcome Done(const Json& detail) { return Outcome{200, {}, detail.dump(), true}; }

// Pays for the tank and adds and selects it; refuses when the money is short. Ownership is
// the caller's question.
Outcome Buy(Json& record, const std::string& tank, const TankPrice& price) {
  // The gold price alone decides the currency: a template with gold 50 and silver 2000 costs 50
  // gold and no silver.
  const bool goldTank = price.gold > 0;
  const char* currency = goldTank ? GOLD : SILVER;
  const int cost = goldTank ? price.gold : price.silver;
  // Must stay ahead of the writes: ClaimHeroSteps carries on with the same record after a refusal
  // and relies on nothing having been taken here.
  if (IntOf(record, currency) < cost) {
    return Refuse(409, goldTank ? "not enough gold" : "not enough silver");
  }
  SetBalance(record, currency, IntOf(record, currency) - cost);
  AddTank(record, tank);
  record[SELECTED] = tank;
  return Done(Json{{"tank", tank}, {goldTank ? "gold" : "silver", -cost}});
}

// Puts `key` where UserFB has it among the members present: before the first member that
// follows it in UserFB's order, else at the end.
void InsertInUserFbOrder(Json& record, const std::string& key, Json value) {
  // The object keeps its members in insertion order, so placing one in the middle means rebuilding
  // it. Example: `_silver` put into `_gold`, `_cups`, `name` lands before `_cups`, the first
  // member present that follows it. Members not in UserFB's order keep their place and never
  // trigger the insertion. `key` must not be in the record yet, or its old value would overwrite
  // the new one.
  const auto& order = UserFbOrder();
  const auto self = std::find(order.begin(), order.end(), key);
  Json rebuilt = Json::object();
  bool placed = false;
  for (auto& [member, v] : record.items()) {
    const auto pos = std::find(order.begin(), order.end(), member);
    if (!placed && self != order.end() && pos != order.end() && pos > self) {
      rebuilt[key] = value;
      placed = true;
    }
    rebuilt[member] = std::move(v);
  }
  if (!placed) rebuilt[key] = std::move(value);
  record = std::move(rebuilt);
}

// Only a JSON true counts as set; 1 or "true" reads as not set.
bool ReadBool(const Json& step, const char* key) {
  const auto it = step.find(key);
  return it != step.end() && it->is_boolean() && it->get<bool>();
}

std::optional<int> ReadInt(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  const auto v = it->get<std::int64_t>();
  // Out of range gives none, so the caller's default applies: 3000000000 is not cut down to some
  // other int.
  if (v < INT_MIN || v > INT_MAX) return std::nullopt;
  return static_cast<int>(v);
}

// None means the file could not be opened; an empty file gives an empty string. Binary mode keeps
// the bytes as stored.
std::optional<std::string> ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool IsDefaultTank(const std::string& name) {
  const auto& defaults = DefaultTanks();
  return std::find(defaults.begin(), defaults.end(), name) != defaults.end();
}

std::optional<TankPrice> Catalog::ParseTankTemplate(const std::string& text) {
  // With exceptions off, malformed text parses to a discarded value, which is not an object, so it
  // ends as "not a tank template".
  const Json object = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!object.is_object()) return std::nullopt;
  const auto components = object.find("components");
  if (components == object.end() || !components->is_array()) return std::nullopt;
  for (const Json& c : *components) {
    // The first TankController decides, unlike StepFields, where the last StepController does.
    if (!c.is_object() || c.value("type", std::string()) != "TankController") continue;
    TankPrice price;
    price.silver = std::max(0, ReadInt(c, "silver").value_or(1000));
    price.gold = std::max(0, ReadInt(c, "gold").value_or(0));
    return price;
  }
  return std::nullopt;
}

namespace {

// A whole number from 0 to 2^31-1, or absent (0); anything else makes the step invalid.
bool ReadCount(const Json& fields, const char* key, int& out) {
  // `out` is left alone when the member is absent, so the caller has to set it to 0 beforehand.
  const auto it = fields.find(key);
  if (it == fields.end()) return true;
  if (!it->is_number_integer()) return false;
  const auto v = it->get<std::int64_t>();
  if (v < 0 || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

// The fields of the last StepController of a template's root, or null.
const Json* StepFields(const Json& stepTemplate) {
  // The result points into `stepTemplate` and is valid only as long as that object lives
  // unchanged.
  const Json* found = nullptr;
  const auto list = stepTemplate.is_object() ? stepTemplate.find("components") : stepTemplate.end();
  if (list == stepTemplate.end() || !list->is_array()) return nullptr;
  for (const Json& c : *list)
    if (c.is_object() && c.value("type", std::string()) == "StepController") found = &c;
  return found;
}

std::optional<HeroStep> ReadStep(const Json& stepTemplate, const std::function<bool(const std::string&)>& isTank,
                                 std::string* why) {
  const Json* f = StepFields(stepTemplate);
  if (!f) {
    *why = "no StepController";
    return std::nullopt;
  }
  HeroStep step;
  int amount = 0;
  // Checked apart from ReadCount, which accepts an absent member: a step without a threshold would
  // otherwise count as one at 0 cups.
  if (!f->contains("Count")) {
    *why = "no Count";
    return std::nullopt;
  }
  // Both numbers are checked before the flags, so a malformed GoldOrSilverCount also rejects a
  // tank or rank step that would never use it.
  if (!ReadCount(*f, "Count", step.count) || !ReadCount(*f, "GoldOrSilverCount", amount)) {
    *why = "a Count or amount that is not a whole number from 0 to 2^31-1";
    return std::nullopt;
  }
  // The flags are tried in a fixed order. With IsGold and IsTank both true and GoldOrSilverCount
  // 5, the step grants 5 gold and its Tank is not looked at.
  if (ReadBool(*f, "IsGold") || ReadBool(*f, "IsSilver")) {
    step.reward = ReadBool(*f, "IsGold") ? HeroStep::Reward::Gold : HeroStep::Reward::Silver;
    step.amount = amount;
    if (amount <= 0) {
      *why = "a gold or silver step of no amount";
      return std::nullopt;
    }
  } else if (ReadBool(*f, "IsTank")) {
    step.reward = HeroStep::Reward::Tank;
    const auto tank = f->find("Tank");
    step.tank = tank != f->end() && tank->is_string() ? tank->get<std::string>() : std::string();
    if (step.tank.empty() || !isTank(step.tank)) {
      *why = "a tank step whose tank \"" + step.tank + "\" is not a tank template";
      return std::nullopt;
    }
  } else if (!ReadBool(*f, "IsRank")) {
    *why = "no reward flag (IsGold, IsSilver, IsTank or IsRank)";
    return std::nullopt;
  }
  // A rank step gets here with the defaults of HeroStep: reward Rank, amount 0, no tank.
  return step;
}

}  // namespace

std::optional<std::vector<HeroStep>> Catalog::ParseHeroWay(
    const std::string& graphText, const std::function<std::optional<std::string>(const std::string&)>& readTemplate,
    const std::function<bool(const std::string&)>& isTank, std::string* error, std::vector<std::string>* leftOut) {
  const Json graph = Json::parse(graphText, nullptr, /*allow_exceptions=*/false);
  // Both lists must be present for the text to count as a graph, but the links are not followed:
  // the order of the steps is that of the node array.
  const auto nodes = graph.is_object() ? graph.find("DialogNodeData") : graph.end();
  const auto links = graph.is_object() ? graph.find("NodeLinks") : graph.end();
  if (!graph.is_object() || nodes == graph.end() || !nodes->is_array() || links == graph.end() || !links->is_array()) {
    *error = "a JSON object with the lists \"NodeLinks\" and \"DialogNodeData\" was expected";
    return std::nullopt;
  }
  auto note = [leftOut](const std::string& line) {
    if (leftOut) leftOut->push_back(line);
  };
  std::vector<HeroStep> steps;
  std::vector<std::string> guids;
  for (std::size_t i = 0; i < nodes->size(); ++i) {
    const Json& node = (*nodes)[i];
    const std::string where = "node " + std::to_string(i);
    const auto guid = node.is_object() ? node.find("Guid") : node.end();
    const auto prefab = node.is_object() ? node.find("TankPrefab") : node.end();
    if (guid == node.end() || !guid->is_string() || guid->get<std::string>().empty()) {
      note(where + ": no Guid");
      continue;
    }
    if (std::find(guids.begin(), guids.end(), guid->get<std::string>()) != guids.end()) {
      note(where + ": repeated Guid " + guid->get<std::string>());
      continue;
    }
    if (prefab == node.end() || !prefab->is_string() || prefab->get<std::string>().empty()) {
      note(where + ": no template");
      continue;
    }
    std::string name = prefab->get<std::string>();
    // Resource names may be written with backslashes; with forward slashes they work as relative
    // paths for `readTemplate`.
    std::replace(name.begin(), name.end(), '\\', '/');
    const auto text = readTemplate(name);
    const Json stepTemplate = text ? Json::parse(*text, nullptr, /*allow_exceptions=*/false) : Json();
    if (!text || !stepTemplate.is_object()) {
      note(where + ": step template \"" + name + "\" is missing or invalid");
      continue;
    }
    std::string why;
    auto step = ReadStep(stepTemplate, isTank, &why);
    if (!step) {
      note(where + ": step \"" + name + "\": " + why);
      continue;
    }
    // Recorded only once the step is accepted. If the first node with Guid "a" has no usable
    // template, a later node with Guid "a" can still supply the step.
    guids.push_back(guid->get<std::string>());
    steps.push_back(std::move(*step));
  }
  return steps;
}

bool Catalog::Load(const std::filesystem::path& assetDir, std::string* error) {
  // Cleared up front, so a failed Load leaves the catalog empty or partly filled, not with its
  // earlier content.
  tanks_.clear();
  heroSteps_.clear();
  const std::filesystem::path resources = assetDir / "resources";
  std::error_code ec;
  // If the directory cannot be opened, `ec` is set and the loop runs zero times; the check after
  // the loop reports it. Subdirectories are not entered.
  for (const auto& entry : std::filesystem::directory_iterator(resources, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    const auto text = ReadText(entry.path());
    if (!text) {
      *error = "cannot read " + entry.path().string();
      return false;
    }
    // A JSON file that is no tank template is passed over without an error. The key is the file
    // name without its extension.
    if (auto price = ParseTankTemplate(*text)) tanks_[entry.path().stem().string()] = *price;
  }
  if (ec) {
    *error = "cannot list the tank templates in " + resources.string();
    return false;
  }
  const std::filesystem::path wayFile = resources / "Kestrelworks" / "HeroWay.asset";
  if (std::filesystem::exists(wayFile, ec)) {
    const auto text = ReadText(wayFile);
    // Stands as the reason when the text could not be read; ParseHeroWay overwrites it when the
    // text is no graph.
    std::string reason = "cannot read it";
    auto readTemplate = [&resources](const std::string& name) { return ReadText(resources / (name + ".json")); };
    // Asks the tanks loaded above, so this part has to follow the directory loop.
    auto isTank = [this](const std::string& name) { return Tank(name) != nullptr; };
    auto steps = text ? ParseHeroWay(*text, readTemplate, isTank, &reason, nullptr) : std::nullopt;
    if (!steps) {
      *error = wayFile.string() + ": " + reason;
      return false;
    }
    heroSteps_ = std::move(*steps);
  }
  return true;
}

// The pointer leads into the map: it survives the adding of other tanks but not a new Load, which
// clears the map.
const TankPrice* Catalog::Tank(const std::string& name) const {
  const auto it = tanks_.find(name);
  return it == tanks_.end() ? nullptr : &it->second;
}

Outcome Purchase(Json& record, const Catalog& catalog, const std::string& tank) {
  const TankPrice* price = catalog.Tank(tank);
  if (!price) return Refuse(404, "no such tank");
  // A default tank is refused even when the record's list does not name it.
  if (IsDefaultTank(tank) || Owns(record, tank)) return Refuse(409, "tank already owned");
  return Buy(record, tank, *price);
}

Outcome Sale(Json& record, const Catalog& catalog, const std::string& tank) {
  const TankPrice* price = catalog.Tank(tank);
  if (!price) return Refuse(404, "no such tank");
  if (IsDefaultTank(tank)) return Refuse(409, "default tanks cannot be sold");
  if (!Owns(record, tank)) return Refuse(409, "tank not owned");
  if (record.value(SELECTED, std::string()) == tank) record[SELECTED] = DefaultTanks().front();
  RemoveTank(record, tank);
  // Integer division rounds down: silver 1001 gives 500. A gold tank whose template names no
  // silver has the default 1000 and also brings 500.
  const int refund = price->silver / 2;
  SetBalance(record, SILVER, IntOf(record, SILVER) + refund);
  return Done(Json{{"tank", tank}, {"silver", refund}});
}

Outcome Exchange(Json& record, const Json& config, std::int64_t offer) {
  const Json* offers = nullptr;
  if (const auto price = config.find("price"); price != config.end() && price->is_object()) {
    if (const auto list = price->find("silver_exchange"); list != price->end() && list->is_array()) {
      offers = &*list;
    }
  }
  // The index is checked here, before the list is read with it; offers count from 0.
  if (!offers || offer < 0 || offer >= static_cast<std::int64_t>(offers->size()) ||
      !(*offers)[offer].is_object()) {
    return Refuse(400, "no such exchange offer");
  }
  const Json& o = (*offers)[offer];
  // A negative figure counts as 0, so an offer cannot pay out gold or take silver.
  const int gold = std::max(0, ReadInt(o, "gold").value_or(0));
  const int silver = std::max(0, ReadInt(o, "silver").value_or(0));
  if (IntOf(record, GOLD) < gold) return Refuse(409, "not enough gold");
  SetBalance(record, GOLD, IntOf(record, GOLD) - gold);
  SetBalance(record, SILVER, IntOf(record, SILVER) + silver);
  return Done(Json{{"offer", offer}, {"gold", -gold}, {"silver", silver}});
}

Outcome ClaimHeroSteps(Json& record, const Catalog& catalog) {
  // Read once: every step the cups newly reach in this claim is granted.
  const std::int64_t cups = IntOf(record, CUPS);
  // Taken before the loop, because the loop raises the stored maximum. Example: cups 120, maximum
  // 40, steps at 50, 100 and 150. The first two are granted; comparing with the raised maximum of
  // 120 would have skipped the step at 100.
  const std::int64_t recordedMax = IntOf(record, MAX_CUPS);
  Json granted = Json::array();
  for (const HeroStep& step : catalog.HeroSteps()) {
    if (cups < step.count || recordedMax >= step.count) continue;
    // Here cups >= step.count > recordedMax, so the stored maximum never goes down. Cups that
    // reach no new step leave it as it is.
    record[MAX_CUPS] = cups;
    switch (step.reward) {
      case HeroStep::Reward::Gold:
        SetBalance(record, GOLD, IntOf(record, GOLD) + step.amount);
        granted.push_back(Json{{"step", step.count}, {"gold", step.amount}});
        break;
      case HeroStep::Reward::Silver:
        SetBalance(record, SILVER, IntOf(record, SILVER) + step.amount);
        granted.push_back(Json{{"step", step.count}, {"silver", step.amount}});
        break;
      case HeroStep::Reward::Tank: {
        const TankPrice* price = catalog.Tank(step.tank);
        if (!price) break;
        // The silver comes first so that Buy can take it back: with 300 silver and a tank of 2000,
        // the balance goes to 2300 and back to 300. A gold tank is charged in gold instead, so
        // this silver stays with the player whether or not the purchase succeeds, and `bought`
        // tells which.
        SetBalance(record, SILVER, IntOf(record, SILVER) + price->silver);
        const bool bought = Buy(record, step.tank, *price).ok();
        granted.push_back(Json{{"step", step.count}, {"tank", step.tank}, {"bought", bought}});
        break;
      }
      case HeroStep::Reward::Rank:
        granted.push_back(Json{{"step", step.count}});
        break;
    }
  }
  Outcome outcome = Done(Json{{"cups", cups}, {"granted", granted}});
  outcome.changed = !granted.empty();
  return outcome;
}

Outcome AdReward(Json& record, const Json& config, int rewardsToday, int perDay) {
  // With `perDay` 5 the fifth reward passes (`rewardsToday` is 4) and the sixth is refused. The
  // caller does the counting.
  if (rewardsToday >= perDay) return Refuse(429, "no more advertisement rewards today");
  int gold = 0;
  if (const auto price = config.find("price"); price != config.end() && price->is_object()) {
    gold = std::max(0, ReadInt(*price, "gold_ads").value_or(0));
  }
  SetBalance(record, GOLD, IntOf(record, GOLD) + gold);
  return Done(Json{{"gold", gold}});
}

Outcome BattlePayout(Json& record, const Json& config, std::int64_t silver, protocol::BattleOutcome outcome,
                     int battlesJustPaid, int paidToday, int perDay) {
  if (silver < 0) return Refuse(400, "silver must not be negative");
  // Comes before the check for a recent battle: when both apply, the answer is the final 403, not
  // the 429 that suggests trying again.
  if (paidToday >= perDay) return Refuse(403, "the day's battles are paid");
  if (battlesJustPaid > 0) return Refuse(429, "a battle was paid a moment ago");
  const int most = std::max(0, ReadInt(config, "maxSilverPerBattle").value_or(MAX_SILVER_PER_BATTLE));
  // A claim above the limit is cut, not refused: 250000 under the default limit pays 100000.
  const std::int64_t paid = std::min<std::int64_t>(silver, most);
  const bool won = outcome == protocol::BattleOutcome::Won, draw = outcome == protocol::BattleOutcome::Draw;
  // A draw is neither side's victory nor its defeat: the silver of its hits and no cups.
  const int cups = draw ? 0 : ReadInt(config, won ? "winCupsCount" : "loseCupsCount").value_or(0);
  SetBalance(record, SILVER, IntOf(record, SILVER) + paid);
  // The cups figure is added as configured, so a defeat costs cups only if loseCupsCount is
  // negative: 10 cups and -15 leave 0.
  SetBalance(record, CUPS, IntOf(record, CUPS) + cups);
  return Done(Json{{"silver", paid}, {"cups", cups}, {"won", won}, {"draw", draw}});
}

Outcome Grant(Json& record, const std::string& currency, std::int64_t amount) {
  const char* key = currency == "gold" ? GOLD : currency == "silver" ? SILVER : nullptr;
  if (!key) return Refuse(400, "currency must be gold or silver");
  // Keeps the sum below far from 64-bit overflow for a balance in 0..INT_MAX.
  if (amount < INT_MIN || amount > INT_MAX) return Refuse(400, "amount out of range");
  const std::int64_t before = IntOf(record, key);
  SetBalance(record, key, before + amount);
  // Reports what really changed after clamping: taking 50 from a balance of 30 is reported as -30.
  return Done(Json{{currency, IntOf(record, key) - before}});
}

Json MergeClientSettings(const Json& stored, Json incoming) {
  Json merged = rules::MergeClientWrite(stored, std::move(incoming));
  // Three cases for each protected member. Without a stored value, the client's is removed; with
  // both, the stored one wins (200 gold stored and 9999 sent stays 200); if the client left it
  // out, the stored one is put back in its place.
  for (const char* key : {GOLD, SILVER, CUPS, MAX_CUPS, TANKS}) {
    const auto kept = stored.find(key);
    if (kept == stored.end()) {
      merged.erase(key);
    } else if (merged.contains(key)) {
      merged[key] = *kept;
    } else {
      InsertInUserFbOrder(merged, key, *kept);
    }
  }
  // Looked up after the loop, since InsertInUserFbOrder replaces the whole object and would
  // invalidate an iterator taken earlier.
  const auto selected = merged.find(SELECTED);
  if (selected != merged.end()) {
    const std::string wanted = selected->get<std::string>();
    // Ownership is judged by the stored record, so listing a tank in the same write does not make
    // it selectable.
    if (!wanted.empty() && !IsDefaultTank(wanted) && !Owns(stored, wanted)) {
      const auto before = stored.find(SELECTED);
      if (before != stored.end()) {
        *selected = *before;
      } else {
        // With no earlier selection to fall back on, the member is dropped altogether.
        merged.erase(SELECTED);
      }
    }
  }
  return merged;
}

// Only reads the figure, with a negative one counted as 0; adding it to a record is up to the
// caller.
int RegistrationGift(const Json& config) {
  const auto price = config.find("price");
  if (price == config.end() || !price->is_object()) return 0;
  return std::max(0, ReadInt(*price, "gold_registration").value_or(0));
}

}  // namespace accounts::economy
