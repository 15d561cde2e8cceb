#pragma once
// The tank tree panel's nation tabs: one tree shown at a time, its tab lit. The panel it sits
// in follows another panel's visibility (`follows`): the menu canvas switches that one, and
// the trees, laid out at a scale of their own, show and hide with it.

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace engine {
class GameObject;
class Image;
}  // namespace engine

class NationTabs : public engine::Component {
public:
    std::vector<engine::Handle<engine::GameObject>> trees;
    std::vector<engine::Handle<engine::Image>> tabs;
    int shown = 0;

    void Start() override;
    // Shows tree `index` (0 USSR, 1 Germany, 2 USA, 3 France).
    void ShowNation(int index);
};

// Shows `target` while this object is active, and hides it otherwise.
class LinkedPanel : public engine::Component {
public:
    engine::Handle<engine::GameObject> target;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
};
