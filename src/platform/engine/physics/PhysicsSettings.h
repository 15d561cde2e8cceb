#pragma once
// Physics layers and which pairs of them collide, read from assets/physics.json:
//
//   { "layers": ["Default", "Tank", "Wall", ...],          // index = layer number (max 32)
//     "ignore": [["Shell", "Shell"], ["Bush", "Wall"]] }   // pairs that never touch
//
// Every pair not listed collides, as a fresh layer matrix does.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class PhysicsSettings {
public:
    PhysicsSettings();

    // Reads the JSON text; on failure keeps the defaults and sets `error` naming the file.
    bool Parse(const std::string& text, const std::string& file, std::string& error);

    int LayerByName(const std::string& name) const;  // -1 when unknown
    const std::string& LayerName(int layer) const;
    int LayerCount() const { return static_cast<int>(names_.size()); }
    bool Collides(int a, int b) const;
    void SetCollides(int a, int b, bool collide);
    // Bit mask of the layers that layer `a` collides with.
    uint32_t CollisionMask(int a) const { return a >= 0 && a < 32 ? masks_[a] : 0; }

private:
    std::vector<std::string> names_;
    std::array<uint32_t, 32> masks_;
};

}  // namespace engine
