#pragma once
// One track mark on the ground: it fades from its sprite's colour to nothing over 10 seconds,
// then removes itself.

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/render/SpriteRenderer.h"

class TrackMarkController : public engine::Component {
public:
    static constexpr float FADE_PER_SECOND = 0.1f;

    engine::Handle<engine::SpriteRenderer> spriteRenderer;
    engine::Color trackColor;
    float alpha = 1;

    void Start() override;
    void Update() override;
};
