#pragma once
// A set of physics layers as a bit mask (bit n = layer n). Written in asset files as an integer
// or as a list of layer names.

#include <cstdint>

namespace engine {

struct LayerMask {
    uint32_t value = 0;
    constexpr bool Contains(int layer) const {
        return layer >= 0 && layer < 32 && (value >> layer) & 1u;
    }
    static constexpr LayerMask Of(int layer) { return {1u << layer}; }
    static constexpr LayerMask All() { return {0xffffffffu}; }
    constexpr bool operator==(const LayerMask&) const = default;
};

}  // namespace engine
