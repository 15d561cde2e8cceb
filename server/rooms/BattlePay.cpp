/*
 * Measures how long both sides have shared a room's loaded map, and sees each payout through to an
 * answer. CountFoughtTime keeps its running total in the Room between checks. PayOrKeep and Retry
 * both hand the service's status to Settle, which alone decides whether a payout ends or waits in
 * pending_. Nothing here starts a timer or locks, so the caller must call Retry regularly and
 * never overlap calls on one queue.
 */
#include "server/rooms/BattlePay.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "server/rooms/Player.h"
#include "server/rooms/Room.h"

namespace rooms {

namespace {

// The player property that names a player's side (the game's "team": 1 red, 2 blue).
constexpr const char* TEAM_KEY = "team";

int32_t TeamOf(const Player& p) {
  const protocol::Value* value = p.properties.Find(TEAM_KEY);
  if (!value) return 0;
  if (const int32_t* team = value->As<int32_t>()) return *team;
  if (const uint8_t* team = value->As<uint8_t>()) return *team;
  if (const int64_t* team = value->As<int64_t>()) return static_cast<int32_t>(*team);
  return 0;
}

}  // namespace

bool BothSidesPresent(const Room& room) {
  int32_t first = 0;
  for (const Player* p : room.players) {
    const int32_t team = TeamOf(*p);
    if (team == 0) continue;
    if (first == 0)
      first = team;
    else if (team != first)
      return true;
  }
  return false;
}

void CountFoughtTime(Room& room, uint64_t nowMs) {
  const bool fighting = !room.sceneName.empty() && BothSidesPresent(room);
  // A zero foughtCheckedMs means no stretch is open, so the first check only starts one: fighting
  // checks at 1000 and 1500 add 500. A check that finds a side gone drops the time since the
  // previous check.
  if (fighting && room.foughtCheckedMs != 0 && nowMs > room.foughtCheckedMs)
    room.foughtMs += nowMs - room.foughtCheckedMs;
  room.foughtCheckedMs = fighting ? nowMs : 0;
}

bool PayoutTaken(int status) { return status >= 200 && status < 300; }

bool PayoutWorthRetrying(int status) { return status == 0 || status == 429 || status >= 500; }

int PayoutQueue::PayOrKeep(const Payout& payout, uint64_t nowMs, const Pay& pay, const Log& log) {
  const int status = pay(payout);
  Settle(Waiting{payout, 0, 0, 1}, status, nowMs, log);
  return status;
}

void PayoutQueue::Retry(uint64_t nowMs, const Pay& pay, const Log& log) {
  // Due entries leave pending_ before any is paid, because Settle may push back onto it, which
  // would invalidate the loop's iterator.
  std::vector<Waiting> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->dueMs <= nowMs) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (Waiting& entry : due) {
    ++entry.attempts;
    const int status = pay(entry.payout);
    Settle(std::move(entry), status, nowMs, log);
  }
}

void PayoutQueue::Settle(Waiting entry, int status, uint64_t nowMs, const Log& log) {
  const std::string who = entry.payout.name + " (" + std::to_string(entry.payout.silver) + " silver)";
  if (PayoutTaken(status)) {
    if (entry.attempts > 1) log("battle pay of " + who + " taken at attempt " + std::to_string(entry.attempts));
    return;
  }
  if (!PayoutWorthRetrying(status)) {
    log("battle pay of " + who + " refused by the accounts service (" + std::to_string(status) + "): not paid");
    return;
  }
  if (pending_.size() >= capacity_) {
    log("battle pay of " + who + " lost: " + std::to_string(capacity_) + " payouts already wait for the accounts service");
    return;
  }
  // A zero delay marks a first failure; later ones double up to the cap: with 1000 and 5000, the
  // waits are 1000, 2000, 4000, 5000.
  entry.delayMs = entry.delayMs == 0 ? firstDelayMs_ : std::min(maxDelayMs_, entry.delayMs * 2);
  entry.dueMs = nowMs + entry.delayMs;
  log("battle pay of " + who + " not taken (" + std::to_string(status) + "): kept, next try in " +
      std::to_string(entry.delayMs) + " ms");
  pending_.push_back(std::move(entry));
}

}  // namespace rooms
