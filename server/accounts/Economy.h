#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/BattleOutcome.h"
#include "server/accounts/RecordRules.h"

// The game's economy as the accounts service runs it: prices from the tank templates, the
// exchange offers and advertisement reward of the configuration, the hero way's steps. Every
// rule works on a stored user record (ordered JSON) and changes it in place only when it
// succeeds; the service runs each one inside one SQLite transaction.
namespace accounts::economy {

using rules::Json;

struct TankPrice {
  int silver = 0;
  int gold = 0;  // above zero: a gold tank, bought with gold only
};

// One step of the hero way: a cups threshold and what reaching it grants.
struct HeroStep {
  enum class Reward { Gold, Silver, Tank, Rank };
  int count = 0;
  Reward reward = Reward::Rank;
  int amount = 0;    // gold or silver of a gold or silver step
  std::string tank;  // the tank of a tank step
};

// What the service knows of the game's assets, read once at start.
class Catalog {
 public:
  // Reads every tank template of <assetDir>/resources (a JSON file whose components include a
  // "TankController"; its name is the file's) and the hero way the game shows: the graph
  // <assetDir>/resources/Kestrelworks/HeroWay.asset and the step templates its nodes name
  // (no steps when the graph is missing). False with a reason when a file that is there cannot
  // be read, or the graph is not one.
  bool Load(const std::filesystem::path& assetDir, std::string* error);

  const TankPrice* Tank(const std::string& name) const;
  const std::vector<HeroStep>& HeroSteps() const { return heroSteps_; }
  std::size_t TankCount() const { return tanks_.size(); }

  // The hero way's steps in the graph's node order (the order the game's cards grant them):
  // `graphText` is the graph asset ({"NodeLinks": [...], "DialogNodeData": [{"Guid": ...,
  // "TankPrefab": "HeroWay/Step 01", ...}]}); `readTemplate` gives the text of a step template
  // by resource name (none when missing), whose root's "StepController" holds Count, IsGold,
  // IsSilver, IsTank, IsRank, GoldOrSilverCount and Tank. A step's reward is the first of its
  // flags set, in that order. The steps the game leaves out of the way are left out here too,
  // each with a line in `leftOut`: a node without a Guid or template, a repeated Guid, a
  // template that is missing or holds no StepController, a Count or amount that is not an
  // integer from 0 to 2^31-1, no reward flag, a gold or silver step of no amount, a tank step
  // whose tank `isTank` refuses. Null, with `error`, when the text is no graph.
  static std::optional<std::vector<HeroStep>> ParseHeroWay(
      const std::string& graphText, const std::function<std::optional<std::string>(const std::string&)>& readTemplate,
      const std::function<bool(const std::string&)>& isTank, std::string* error, std::vector<std::string>* leftOut);
  // The tank template's prices: its TankController's "silver" (1000 when absent) and "gold"
  // (0 when absent); none for a file that is not a tank template.
  static std::optional<TankPrice> ParseTankTemplate(const std::string& text);

  // Tests and tools set their own figures.
  void SetTank(const std::string& name, TankPrice price) { tanks_[name] = price; }
  void SetHeroSteps(std::vector<HeroStep> steps) { heroSteps_ = std::move(steps); }

 private:
  std::map<std::string, TankPrice> tanks_;
  std::vector<HeroStep> heroSteps_;
};

// The four tanks every player owns and none may sell.
bool IsDefaultTank(const std::string& name);

// The result of one operation. A refusal (status not 200) has changed nothing; a success has
// changed the record and says, for the operations table, what happened.
struct Outcome {
  int status = 200;
  std::string error;
  std::string detail;  // JSON text describing the change (logged with the operation)
  bool changed = true;  // false: a success that changed nothing (nothing to store or log)

  bool ok() const { return status == 200; }
};

// Buys a tank: a gold tank (template gold > 0) costs its gold, any other its silver. Refused:
// unknown tank 404, already owned (also a default tank) 409, too little money 409. A bought
// tank becomes the selected one.
Outcome Purchase(Json& record, const Catalog& catalog, const std::string& tank);
// Sells an owned tank for its template's silver / 2 (also a gold tank). Refused: unknown 404,
// default tank 409, not owned 409. Selling the selected tank selects the first default tank.
Outcome Sale(Json& record, const Catalog& catalog, const std::string& tank);
// Offer N of the configuration's price.silver_exchange: its gold for its silver. Refused: no
// such offer 400, too little gold 409.
Outcome Exchange(Json& record, const Json& config, std::int64_t offer);
// Grants every hero-way step whose threshold the stored cups reach and the stored maximum does
// not, in order, raising the maximum to the cups first (so nothing is granted twice). A tank
// step adds the tank's silver and then buys it as a purchase would, paying again for a tank
// already owned (a silver tank thus costs nothing); a gold tank short of gold keeps the silver.
// Granting nothing is a success too, one that changes nothing.
Outcome ClaimHeroSteps(Json& record, const Catalog& catalog);
// The configuration's price.gold_ads, unless `rewardsToday` already reached `perDay` (429).
Outcome AdReward(Json& record, const Json& config, int rewardsToday, int perDay);
// The pay of one battle: `silver` (at most the configuration's maxSilverPerBattle, default
// MAX_SILVER_PER_BATTLE) and the configuration's winCupsCount or loseCupsCount (a draw brings
// no cups), cups never below 0. Refused: negative silver 400, a second battle within
// MIN_BATTLE_MS 429, a battle past the day's `perDay` (`paidToday` already paid) 403: the
// day's pay is final, not worth a retry.
inline constexpr int MAX_SILVER_PER_BATTLE = 100000;
inline constexpr std::int64_t MIN_BATTLE_MS = 20000;
Outcome BattlePayout(Json& record, const Json& config, std::int64_t silver, protocol::BattleOutcome outcome,
                     int battlesJustPaid, int paidToday, int perDay);
// An operator's grant: adds (or with a negative amount, takes) gold or silver, never below 0.
Outcome Grant(Json& record, const std::string& currency, std::int64_t amount);

// What a client's write of its own record may change: everything but the balances, cups and
// the owned tanks, which keep their stored values (placed where UserFB has them when the
// client left them out), and the selection, which keeps its stored value unless it names an
// owned or a default tank (or is empty). Name, password and groups as MergeClientWrite.
Json MergeClientSettings(const Json& stored, Json incoming);

// The registration gift of a configuration: price.gold_registration, 0 when absent.
int RegistrationGift(const Json& config);

}  // namespace accounts::economy
