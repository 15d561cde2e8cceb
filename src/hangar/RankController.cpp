/*
 * Loads numbered badge pictures into a list and hands them out by index.
 */
#include "hangar/RankController.h"

#include <string>

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/render/Sprite.h"

TANKS_COMPONENT(RankController) {}

void RankController::Start() {
    ranks.clear();
    engine::Resources& resources = engine().resources();
    // Stops at the first gap, which keeps list position equal to rank number: with pictures 0, 1
    // and 3, only 0 and 1 are loaded.
    for (int i = 0;; ++i) {
        const std::string path = RANK_SPRITE_PREFIX + std::to_string(i);
        if (!resources.Exists(path, {".svg", ".png"})) break;
        ranks.push_back(engine::Sprite::Load(resources, path));
    }
}

std::shared_ptr<engine::Sprite> RankController::GetRankSprite(int index) const {
    if (index < 0 || index >= static_cast<int>(ranks.size())) return nullptr;
    return ranks[static_cast<size_t>(index)];
}
