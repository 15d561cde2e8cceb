#pragma once
// Pictures kept at the exact pixel size they are drawn at. A software renderer pays heavily for
// every scaled, blended copy (it stretches into a fresh temporary surface, then blends it);
// a picture stretched once and then copied pixel for pixel costs only the blend. Interface
// panels, tank sprites and particles keep their on-screen size from frame to frame, so the
// same few stretched copies serve every frame; entries unused for a while are dropped.

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Sprite;

class ScaledTextures {
public:
    explicit ScaledTextures(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~ScaledTextures();
    ScaledTextures(const ScaledTextures&) = delete;
    ScaledTextures& operator=(const ScaledTextures&) = delete;

    struct Scaled {
        SDL_Texture* texture = nullptr;
        bool opaque = false;  // no transparent pixel: may be copied without blending
    };
    // The sprite's decoded picture stretched (linear filtering) to w × h pixels and multiplied
    // by `tint` (0xAARRGGBB, as a colour and alpha modulation would), so it is copied with a plain
    // blend; no texture for render textures, placeholders and sizes too large to keep.
    Scaled Get(const std::shared_ptr<Sprite>& sprite, int w, int h, uint32_t tint, int64_t frame);
    // The soft round dot of particles, drawn at `diameter` pixels and tinted (`tint` as in Get,
    // rounded to 64 levels a channel so a fading particle reuses a few dozen dots); null once
    // MAX_DOTS are kept (the caller then tints a shared dot as it copies).
    SDL_Texture* Dot(int diameter, uint32_t tint, int64_t frame);
    // The dot's pixels at n × n (ARGB8888, white with a smooth falloff of alpha); caller frees.
    static void* MakeDotSurface(int n);

    // Drops entries not used since `frame - maxAge`; tinted ones (a colour that may be fading)
    // after a quarter of that.
    void Trim(int64_t frame, int64_t maxAge = 120);
    size_t size() const { return entries_.size(); }

    // Larger pictures are drawn by the renderer's own scaling rather than kept.
    static constexpr int MAX_PIXELS = 2048 * 2048;
    static constexpr uint32_t WHITE = 0xFFFFFFFFu;
    static constexpr size_t MAX_DOTS = 4096;

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        bool opaque = false;
        bool tinted = false;
        std::shared_ptr<Sprite> sprite;  // keeps the key's address from being reused
        int64_t lastUsed = 0;
    };
    using Key = std::tuple<const Sprite*, int, int, uint32_t>;
    Entry Make(const Sprite* sprite, int w, int h, uint32_t tint);

    SDL_Renderer* renderer_;
    std::map<Key, Entry> entries_;
    size_t dots_ = 0;
};

}  // namespace engine
