#pragma once
// One step of the hero way, carried by a step template: the cups at which it is reached and
// what it gives then (gold, silver, a tank, or only a rank picture). The reward is decided by
// the first flag set in the order gold, silver, tank, rank.

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"

class StepController : public engine::Component {
public:
    std::string Title;              // caption of a gold, silver or rank step
    int32_t Count = 0;              // cups threshold
    bool IsGold = false;
    bool IsSilver = false;
    bool IsTank = false;
    bool IsRank = false;            // shows a rank picture and grants nothing
    std::string image;              // sprite resource path of the card's picture
    int32_t GoldOrSilverCount = 0;  // amount of a gold or silver reward
    std::string Tank;               // tank template name of a tank step
};
