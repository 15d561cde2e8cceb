#include "ui/MoneyText.h"

namespace money_text {

std::string Amount(long long amount) {
    const bool negative = amount < 0;
    // Through unsigned: the most negative value has no positive counterpart.
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(amount)
                                            : static_cast<unsigned long long>(amount);
    const std::string digits = std::to_string(magnitude);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A no-break space: a number is never split across two lines.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += "\u00A0";
        grouped += digits[i];
    }
    return negative ? "-" + grouped : grouped;
}

std::string Silver(long long amount) { return Amount(amount) + " серебра"; }

std::string Gold(long long amount) { return Amount(amount) + " золота"; }

std::string Of(long long amount, bool gold) { return gold ? Gold(amount) : Silver(amount); }

}  // namespace money_text
