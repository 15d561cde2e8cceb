#pragma once
// Sorting layers of world drawing, back to front. A renderer's `sortingLayer` names one of
// them; inside a layer `sortingOrder` decides (lower first). An unknown name counts as
// "Default" (and is logged once by the renderer).

#include <string_view>

namespace engine {

struct SortingLayers {
    static constexpr std::string_view NAMES[] = {
        "Background",  // ground, map tiles
        "Ground",      // track marks, decals
        "Default",
        "Tanks",       // hulls and turrets
        "Shells",
        "Effects",     // particles, explosions
        "Foreground",  // bushes, roofs
        "Overlay",     // aim point, aim line, markers
    };
    // Index of the layer, or the index of "Default" for an unknown name.
    static int Order(std::string_view name) {
        for (int i = 0; i < static_cast<int>(std::size(NAMES)); ++i)
            if (NAMES[i] == name) return i;
        return 2;
    }
    static bool Known(std::string_view name) {
        for (auto n : NAMES)
            if (n == name) return true;
        return false;
    }
};

}  // namespace engine
