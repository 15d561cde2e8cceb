#include "server/tickets/SpentTickets.h"

namespace tickets {

SpentTickets::Outcome SpentTickets::Spend(const Ticket& ticket, std::int64_t nowMs) {
  if (ticket.kind != Kind::Player) return Outcome::Fresh;
  ForgetExpired(nowMs);
  if (spent.count(ticket.mac)) return Outcome::Replayed;
  if (spent.size() >= capacity) return Outcome::Full;
  spent.insert(ticket.mac);
  byExpiry.emplace(ticket.expiresAtMs, ticket.mac);
  return Outcome::Fresh;
}

void SpentTickets::ForgetExpired(std::int64_t nowMs) {
  // An expired ticket is refused by its expiry already: no need to remember it.
  while (!byExpiry.empty() && byExpiry.top().first <= nowMs) {
    spent.erase(byExpiry.top().second);
    byExpiry.pop();
  }
}

}  // namespace tickets
