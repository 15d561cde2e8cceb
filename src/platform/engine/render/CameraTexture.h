#pragma once
// Gives the Camera on its object a render texture of its own and shows it in an interface
// Image (the minimap, a tank icon). Template fields:
//   width, height   texture size in pixels
//   showIn          scene path of an object whose Image shows the texture ("" = none)
// A disabled camera with a texture draws only when Camera::Render() is called.

#include <memory>
#include <string>

#include "platform/engine/Component.h"

namespace engine {

struct RenderTexture;

class CameraTexture : public Component {
public:
    int width = 256, height = 256;
    std::string showIn;

    std::shared_ptr<RenderTexture> texture() const { return texture_; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    std::shared_ptr<RenderTexture> texture_;
};

}  // namespace engine
