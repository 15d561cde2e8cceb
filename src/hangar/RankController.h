#pragma once
// The rank badges, looked up by rank number: at start it loads the sprites "Ranks/Ранг-0",
// "Ranks/Ранг-1", ... in number order, up to the first number without a picture.

#include <memory>
#include <vector>

#include "platform/engine/Component.h"

namespace engine {
class Sprite;
}

class RankController : public engine::Component {
public:
    static constexpr const char* RANK_SPRITE_PREFIX = "Ranks/Ранг-";

    std::vector<std::shared_ptr<engine::Sprite>> ranks;

    // The badge of a rank; null outside the loaded ones.
    std::shared_ptr<engine::Sprite> GetRankSprite(int index) const;

    void Start() override;
};
