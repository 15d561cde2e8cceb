#pragma once
// Amounts of money as the menu writes them to the player: digits in groups of three joined by
// no-break spaces ("12 000"), and with the currency's name in the form that follows a number ("12 000 серебра",
// "25 золота").

#include <string>

namespace money_text {

std::string Amount(long long amount);
std::string Silver(long long amount);
std::string Gold(long long amount);
// Silver or gold by `gold`.
std::string Of(long long amount, bool gold);

}  // namespace money_text
