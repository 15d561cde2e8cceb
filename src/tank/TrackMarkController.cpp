/*
 * Lowers a running counter and writes it as the sprite's alpha, then destroys the object; Start
 * captures the colour that every Update reuses.
 */
#include "tank/TrackMarkController.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

TANKS_COMPONENT(TrackMarkController) { fields.Add("spriteRenderer", &TrackMarkController::spriteRenderer); }

void TrackMarkController::Start() {
    if (!spriteRenderer) spriteRenderer = gameObject().GetComponent<engine::SpriteRenderer>();
    if (spriteRenderer) trackColor = spriteRenderer->color;
    alpha = 1;
}

void TrackMarkController::Update() {
    alpha -= FADE_PER_SECOND * DeltaTime();
    if (spriteRenderer) {
        engine::Color c = trackColor;
        // The last step can take the counter below 0, so it is clamped before use.
        c.a = engine::math::Clamp01(alpha);
        spriteRenderer->color = c;
    }
    if (alpha <= 0) scene().Destroy(&gameObject());
}
