/*
 * Connects a camera to an interface image through a texture. Awake creates the texture and makes
 * it the camera's target; Start, which needs that texture, wraps it in a sprite for the Image
 * found at showIn. A missing camera or image is only logged.
 */
#include "platform/engine/render/CameraTexture.h"

#include <algorithm>

#include "platform/engine/Camera.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Log.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Scene.h"
#include "platform/engine/render/Sprite.h"
#include "platform/engine/ui/Image.h"

namespace engine {

TANKS_COMPONENT(CameraTexture) {
    fields.Add("width", &CameraTexture::width);
    fields.Add("height", &CameraTexture::height);
    fields.Add("showIn", &CameraTexture::showIn);
}

void CameraTexture::Awake() {
    texture_ = std::make_shared<RenderTexture>();
    // A width of 0 or below becomes 1.
    texture_->width = std::max(1, width);
    texture_->height = std::max(1, height);
    if (Camera* cam = gameObject().GetComponent<Camera>()) cam->targetTexture = texture_.get();
    else Log::Warning("CameraTexture on " + gameObject().Path() + " has no Camera beside it");
}

void CameraTexture::Start() {
    if (showIn.empty()) return;
    GameObject* target = scene().Find(showIn);
    Image* image = target ? target->GetComponent<Image>() : nullptr;
    if (!image) {
        Log::Warning("CameraTexture on " + gameObject().Path() + ": no Image at \"" + showIn + "\"");
        return;
    }
    image->SetSprite(Sprite::FromRenderTexture(texture_));
}

void CameraTexture::OnDestroy() {
    // The camera holds a raw pointer, so clear it before the texture can go, but leave a target
    // that other code has set since.
    if (Camera* cam = gameObject().GetComponent<Camera>(); cam && cam->targetTexture == texture_.get())
        cam->targetTexture = nullptr;
}

}  // namespace engine
