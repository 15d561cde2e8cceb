#pragma once
// Keeps its object only in one build: the touch build (`touch` true) or the desktop one
// (false). Hints about keys, say, are hidden on a phone.

#include "platform/engine/Component.h"

class PlatformOnly : public engine::Component {
public:
    bool touch = false;

    void Awake() override;
};
