/*
 * Holds the layer names and a symmetric 32 by 32 collision matrix, stored as one bit mask per
 * layer, and fills both from JSON text. A layer's number is its index in the names list, and that
 * same number picks both its mask and its bit in the masks of others. Parse builds a separate
 * object and copies it over this one only once the text has passed the checks, so a failure leaves
 * the current settings as they were.
 */
#include "platform/engine/physics/PhysicsSettings.h"

#include <nlohmann/json.hpp>

#include "platform/engine/BoundedJson.h"

namespace engine {

PhysicsSettings::PhysicsSettings() : names_{"Default"} { masks_.fill(0xffffffffu); }

int PhysicsSettings::LayerByName(const std::string& name) const {
    for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return static_cast<int>(i);
    }
    return -1;
}

const std::string& PhysicsSettings::LayerName(int layer) const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return layer >= 0 && layer < LayerCount() ? names_[layer] : none;
}

bool PhysicsSettings::Collides(int a, int b) const {
    // The range check also keeps the index inside masks_ and the shift below 32.
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return (masks_[a] >> b) & 1u;
}

void PhysicsSettings::SetCollides(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    if (collide) {
        // Both directions are written to keep the matrix symmetric: for layers 1 and 3, bit 3 of
        // masks_[1] and bit 1 of masks_[3].
        masks_[a] |= 1u << b;
        masks_[b] |= 1u << a;
    } else {
        masks_[a] &= ~(1u << b);
        masks_[b] &= ~(1u << a);
    }
}

bool PhysicsSettings::Parse(const std::string& text, const std::string& file, std::string& error) {
    using Json = nlohmann::json;
    Json j = ParseBoundedJson(text);
    if (j.is_discarded() || !j.is_object()) {
        error = file + ": not a valid JSON object";
        return false;
    }
    PhysicsSettings parsed;
    auto layers = j.find("layers");
    if (layers == j.end() || !layers->is_array() || layers->empty() || layers->size() > 32) {
        error = file + ": layers: expected an array of 1 to 32 layer names";
        return false;
    }
    // Drops the constructor's "Default", so the first name in the file becomes layer 0.
    parsed.names_.clear();
    for (auto& n : *layers) {
        if (!n.is_string() || n.get<std::string>().empty()) {
            error = file + ": layers: every layer needs a name, got " + n.dump();
            return false;
        }
        // LayerByName returns the first match, so a second layer of the same name could not be
        // reached by name.
        if (parsed.LayerByName(n.get<std::string>()) >= 0) {
            error = file + ": layers: \"" + n.get<std::string>() + "\" appears twice";
            return false;
        }
        parsed.names_.push_back(n.get<std::string>());
    }
    if (auto ignore = j.find("ignore"); ignore != j.end()) {
        if (!ignore->is_array()) {
            error = file + ": ignore: expected an array of [layer, layer] pairs";
            return false;
        }
        for (auto& pair : *ignore) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                error = file + ": ignore: expected [layer, layer], got " + pair.dump();
                return false;
            }
            int a = parsed.LayerByName(pair[0].get<std::string>());
            int b = parsed.LayerByName(pair[1].get<std::string>());
            if (a < 0 || b < 0) {
                error = file + ": ignore: unknown layer in " + pair.dump();
                return false;
            }
            parsed.SetCollides(a, b, false);
        }
    }
    for (auto& [key, value] : j.items()) {
        if (key != "layers" && key != "ignore" && !key.starts_with("//")) {
            error = file + ": " + key + ": unknown member";
            return false;
        }
    }
    *this = parsed;
    return true;
}

}  // namespace engine
