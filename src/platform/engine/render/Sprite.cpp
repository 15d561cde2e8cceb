/*
 * Turns a resource path into decoded pixels, or wraps a render texture, and reports the size of
 * what it holds. A sprite made here has pixels, a render texture or neither, so width and height
 * try them in that order and then fall back to the placeholder size. Load works inside the cache
 * of Resources and answers each failure with a placeholder, so callers need no error path.
 */
#include "platform/engine/render/Sprite.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/engine/Log.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Resources.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Placeholder(const std::string& path) {
    auto s = std::make_shared<Sprite>();
    s->path_ = path;
    s->placeholder_ = true;
    return s;
}

std::shared_ptr<Sprite> Sprite::FromRenderTexture(std::shared_ptr<RenderTexture> texture) {
    auto s = std::make_shared<Sprite>();
    s->path_ = "<render texture>";
    s->renderTexture_ = std::move(texture);
    return s;
}

std::shared_ptr<Sprite> Sprite::Load(Resources& resources, const std::string& rawPath) {
    // Normalised before it forms the cache key, so spellings that normalise alike share one
    // sprite.
    std::string path = Resources::NormalizePath(rawPath);
    return resources.Cached<Sprite>("sprite:" + path, [&]() -> std::shared_ptr<Sprite> {
        auto file = resources.FindFile(path, {".svg", ".png"});
        if (!file) {
            Log::Warning("Sprite not found: \"" + path + "\" (showing a placeholder)");
            return Placeholder(path);
        }
        SDL_Surface* raw = IMG_Load(file->string().c_str());
        if (!raw) {
            Log::Warning("Sprite \"" + path + "\" cannot be read (" + IMG_GetError() + "), showing a placeholder");
            return Placeholder(path);
        }
        // One pixel format for every sprite so that blending behaves the same everywhere.
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        // The conversion made a separate surface, so the raw one is freed whether or not it
        // succeeded.
        SDL_FreeSurface(raw);
        if (!converted) {
            Log::Warning("Sprite \"" + path + "\" cannot be converted (" + SDL_GetError() + ")");
            return Placeholder(path);
        }
        auto s = std::make_shared<Sprite>();
        s->path_ = path;
        // The header holds the pixels as a void pointer, so the deleter given here is what frees
        // them as an SDL surface once the last owner lets go.
        s->surface_ = std::shared_ptr<void>(converted, [](void* p) { SDL_FreeSurface(static_cast<SDL_Surface*>(p)); });
        return s;
    });
}

int Sprite::width() const {
    if (surface_) return static_cast<SDL_Surface*>(surface_.get())->w;
    if (renderTexture_) return renderTexture_->width;
    return PLACEHOLDER_SIZE;
}

int Sprite::height() const {
    if (surface_) return static_cast<SDL_Surface*>(surface_.get())->h;
    if (renderTexture_) return renderTexture_->height;
    return PLACEHOLDER_SIZE;
}

}  // namespace engine
