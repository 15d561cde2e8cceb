#pragma once
// A picture a sprite renderer or a UI image shows: an SVG or PNG file under assets/resources
// (decoded by SDL_image into pixels), a render texture a camera draws into, or the magenta
// placeholder that stands in for a missing or unreadable file. Pixels are decoded on first use
// and cached per Resources; headless runs that never draw never decode anything.

#include <memory>
#include <string>

namespace engine {

class Resources;
struct RenderTexture;

class Sprite {
public:
    // The sprite at a resource path ("Textures/UI/LineAttack", "Ranks\\Ранг-3"); tries .svg then
    // .png. Missing or broken: the placeholder, and one log line naming the path.
    static std::shared_ptr<Sprite> Load(Resources& resources, const std::string& path);
    // A sprite showing what a camera rendered into `texture` (tank icons, the minimap).
    static std::shared_ptr<Sprite> FromRenderTexture(std::shared_ptr<RenderTexture> texture);
    static std::shared_ptr<Sprite> Placeholder(const std::string& path);

    const std::string& path() const { return path_; }
    int width() const;   // pixels
    int height() const;  // pixels
    bool placeholder() const { return placeholder_; }
    RenderTexture* renderTexture() const { return renderTexture_.get(); }
    // Decoded pixels (an SDL surface); null for placeholders and render textures.
    void* surface() const { return surface_.get(); }

    // Renderer-owned texture made from the surface, created on first draw.
    std::shared_ptr<void> nativeTexture;
    void* nativeOwner = nullptr;  // the renderer that made nativeTexture

    static constexpr int PLACEHOLDER_SIZE = 64;

private:
    std::string path_;
    std::shared_ptr<void> surface_;
    std::shared_ptr<RenderTexture> renderTexture_;
    bool placeholder_ = false;
};

}  // namespace engine
