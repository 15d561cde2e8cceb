/*
 * Copies a room's players into entries, credits battle rewards to them and finally turns the local
 * player's result into cups and silver. FromRoom fills `players` and the local nick name; Find and
 * Me look entries up by name, and AddReward and the team lists go through them. Both lookups
 * remember a position in `players`, not a pointer, so it outlives a reallocation of the vector,
 * but the entries must keep their order and names after the first lookup.
 */
#include "battle/TeamRoster.h"

#include <cmath>
#include <limits>

#include "account/AppState.h"
#include "platform/engine/Engine.h"
#include "platform/multiplayer/Client.h"
#include "tank/TankTypes.h"

namespace {
// Where an engine keeps its battle's roster.
struct LastRoster {
  std::shared_ptr<TeamRoster> last;
};
}  // namespace

std::shared_ptr<TeamRoster>& TeamRoster::Last(engine::Engine& engine) { return engine.Context<LastRoster>().last; }

std::shared_ptr<TeamRoster> TeamRoster::FromRoom(const mp::Client* client) {
  if (!client || !client->InRoom()) return nullptr;
  auto roster = std::make_shared<TeamRoster>();
  roster->localNickName = client->NickName();
  for (const mp::Player* p : client->PlayerList()) {
    RosterEntry e;
    e.name = p->nickName;
    e.team = static_cast<Team>(p->GetTeam());
    e.rank = p->GetRank();
    const protocol::Value* bot = p->customProperties.Find(protocol::BOT_PROPERTY);
    // A bot only if the property is present, holds a boolean and that boolean is true; a missing
    // or differently typed value means a human player.
    e.bot = bot && bot->Is<bool>() && *bot->As<bool>();
    roster->players.push_back(e);
  }
  return roster;
}

// The first request for a name scans the list and stores the position, or an empty optional for a
// miss; later requests read only the map. An entry added after its name was missed is therefore
// not found, so `players` must be filled first.
RosterEntry* TeamRoster::Find(const std::string& name) {
  auto it = playersMap.find(name);
  if (it == playersMap.end()) {
    std::optional<size_t> found;
    for (size_t i = 0; i < players.size(); ++i)
      if (players[i].name == name) {
        found = i;
        break;
      }
    it = playersMap.emplace(name, found).first;
  }
  // The range check covers a list that has shrunk since. The pointer goes into the vector and is
  // invalid once `players` grows.
  return it->second && *it->second < players.size() ? &players[*it->second] : nullptr;
}

// Unlike Find, a miss is not remembered: the next call scans again.
RosterEntry* TeamRoster::Me() {
  if (!_me) {
    for (size_t i = 0; i < players.size(); ++i)
      if (players[i].name == localNickName) {
        _me = i;
        break;
      }
  }
  return _me && *_me < players.size() ? &players[*_me] : nullptr;
}

std::vector<RosterEntry> TeamRoster::MyTeam() {
  std::vector<RosterEntry> out;
  const RosterEntry* me = Me();
  const Team mine = me ? me->team : Team::none;
  for (const RosterEntry& e : players)
    if (e.team == mine) out.push_back(e);
  return out;
}

std::vector<RosterEntry> TeamRoster::OtherTeam() {
  std::vector<RosterEntry> out;
  const RosterEntry* me = Me();
  // Without an entry of my own the team is none, so this returns everyone who has a team and
  // MyTeam returns those without one. The two lists together always cover each entry once.
  const Team mine = me ? me->team : Team::none;
  for (const RosterEntry& e : players)
    if (e.team != mine) out.push_back(e);
  return out;
}

void TeamRoster::AddReward(float value, const std::string& name) {
  RosterEntry* entry = name.empty() ? Me() : Find(name);
  if (entry) entry->reward += value;
}

std::string TeamRoster::TankTypeLabel(TankClass type) { return TankClassGlyph(type); }

void TeamRoster::Accept(engine::Engine& engine) {
  std::shared_ptr<TeamRoster>& last = Last(engine);
  // `last` may be the only owner of this roster: keep it alive to the end.
  std::shared_ptr<TeamRoster> keep = shared_from_this();
  AppState& state = AppState::Of(engine);
  if (const std::shared_ptr<User>& user = state.currentUser) {
    const Config* config = state.RemoteConfig.get();
    // Without a remote configuration the cups stay as they are; silver is still paid.
    const int cups = config ? CupsFor(Outcome(), config->winCupsCount, config->loseCupsCount) : 0;
    user->SetCups(User::SaturatingAdd(user->Cups(), cups));
    const RosterEntry* me = Me();
    // Floored at 0 and at the largest balance: a float past int's range has no int value.
    const float reward = me && std::isfinite(me->reward) ? std::max(0.0f, me->reward) : 0.0f;
    // The largest int, 2147483647, rounds up to 2147483648 as a float, hence >= below: the next
    // smaller float, 2147483520, still fits an int. Fractions are dropped, so 12.9 pays 12.
    const float most = static_cast<float>(std::numeric_limits<int>::max());
    user->AddSilver(reward >= most ? std::numeric_limits<int>::max() : static_cast<int>(std::floor(reward)));
  }
  accepted = true;
  // A newer battle's roster may already be stored there; it is left alone.
  if (last.get() == this) last.reset();
}

std::string TeamRoster::ShotSummary() const {
  if (myShots.empty()) return {};
  int penetrated = 0, ricochets = 0, stopped = 0, tracks = 0, damage = 0;
  for (const ShotReport& shot : myShots) {
    switch (shot.outcome) {
      case ShellOutcome::Penetrated: ++penetrated; break;
      case ShellOutcome::Ricocheted: ++ricochets; break;
      case ShellOutcome::TrackHit: ++tracks; break;
      // Any other outcome counts as stopped, so the four counts add up to the number of shots.
      default: ++stopped; break;
    }
    damage += shot.damage;
  }
  return "Выстрелы: " + std::to_string(myShots.size()) + ", пробитий " + std::to_string(penetrated) + ", рикошетов " +
         std::to_string(ricochets) + ", не пробил " + std::to_string(stopped) + ", по гусеницам " +
         std::to_string(tracks) + ", урон " + std::to_string(damage);
}
