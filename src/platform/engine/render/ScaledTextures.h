#pragma once
// Pictures kept at the exact pixel size they are drawn at. A software renderer pays heavily for
// every scaled, blended copy (it stretches into a fresh temporary surface, then blends it);
// a picture stretched once and then copied pixel for pixel costs only the blend. Interface
// panels, tank sprites and particles keep their on-screen size from frame to frame, so the
// same few stretched copies serve every frame; entries unused for a while are dropped.
//
// The copies are bounded by a byte budget, one for pictures and one for particle dots (a
// battle's fading, growing particles ask for a new dot every few frames): past it the least
// recently drawn copies go first. A copy drawn in the current frame is never dropped for
// another; when the budget holds nothing else, Get and Dot return no texture and the caller
// draws through the renderer's own scaling instead, as for pictures too large to keep.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class Sprite;

class ScaledTextures {
public:
    struct Budget {
        size_t pictures = 24u << 20;  // bytes of kept pictures (4 a pixel)
        size_t dots = 8u << 20;       // bytes of kept particle dots
    };

    explicit ScaledTextures(SDL_Renderer* renderer);
    ScaledTextures(SDL_Renderer* renderer, Budget budget) : renderer_(renderer), budget_(budget) {}
    ~ScaledTextures();
    ScaledTextures(const ScaledTextures&) = delete;
    ScaledTextures& operator=(const ScaledTextures&) = delete;

    struct Scaled {
        SDL_Texture* texture = nullptr;
        bool opaque = false;  // may be copied without blending
        uint32_t modulation = WHITE;  // colour and alpha modulation to copy it with (0xAARRGGBB)
    };
    // The sprite's decoded picture stretched (linear filtering) to w × h pixels and multiplied
    // by `tint` (0xAARRGGBB, as a colour and alpha modulation would), so it is copied with a plain
    // blend; no texture for render textures, placeholders, sizes too large to keep, and when the
    // budget is taken by pictures of this frame.
    Scaled Get(const std::shared_ptr<Sprite>& sprite, int w, int h, uint32_t tint, int64_t frame);
    // The soft round dot of particles, drawn at `diameter` pixels and tinted (`tint` as in Get,
    // rounded to 64 levels a channel so a fading particle reuses a few dozen dots); no texture
    // when the dots' budget cannot hold it (the caller then tints a shared dot as it copies).
    Scaled Dot(int diameter, uint32_t tint, int64_t frame);
    // A graphics card modulates colours as it copies, for nothing: with this on, copies are kept
    // untinted and Get and Dot return the tint as the modulation to copy with, so a fading
    // colour needs no new texture.
    void SetTintOnCopy(bool on) { tintOnCopy_ = on; }
    // The dot's pixels at n × n (ARGB8888, white with a smooth falloff of alpha); caller frees.
    static void* MakeDotSurface(int n);
    // The dot's alpha at n × n, row by row.
    static std::vector<uint8_t> DotAlpha(int n);

    // Drops entries not used since `frame - maxAge`; tinted ones (a colour that may be fading)
    // after a quarter of that.
    void Trim(int64_t frame, int64_t maxAge = 120);
    void SetBudget(Budget budget);
    const Budget& budget() const { return budget_; }

    size_t size() const { return entries_.size(); }
    size_t pictureBytes() const { return pictures_.bytes; }
    size_t dotBytes() const { return dots_.bytes; }
    // Copies dropped to make room for others since the cache was made.
    size_t evictions() const { return evictions_; }

    // Larger pictures are drawn by the renderer's own scaling rather than kept.
    static constexpr int MAX_PIXELS = 2048 * 2048;
    static constexpr uint32_t WHITE = 0xFFFFFFFFu;

private:
    using Key = std::tuple<const Sprite*, int, int, uint32_t>;  // a null sprite: a dot
    struct Entry {
        SDL_Texture* texture = nullptr;
        bool opaque = false;
        bool tinted = false;
        std::shared_ptr<Sprite> sprite;  // keeps the key's address from being reused
        int64_t lastUsed = 0;
        size_t bytes = 0;
        std::list<Key>::iterator place;  // in its pool's `recent`
    };
    using Entries = std::map<Key, Entry>;
    // Pictures and dots each list their keys from the most to the least recently drawn.
    struct Pool {
        std::list<Key> recent;
        size_t bytes = 0;
    };

    Entry Make(const Sprite* sprite, int w, int h, uint32_t tint);
    // A dot of `alpha` (n × n) tinted as Get would tint white; caller frees.
    static void* MakeDot(const std::vector<uint8_t>& alpha, int n, uint32_t tint);
    // The alpha of dots of diameter n, kept while dots of a few sizes are made again and again.
    const std::vector<uint8_t>& DotMask(int n);
    Pool& PoolOf(const Key& key) { return std::get<0>(key) ? pictures_ : dots_; }
    size_t Limit(const Pool& pool) const { return &pool == &pictures_ ? budget_.pictures : budget_.dots; }
    // Makes room for `bytes` more in `pool`, dropping the least recently drawn entries not drawn
    // in `frame`; false when that is not enough.
    bool Reserve(Pool& pool, size_t bytes, int64_t frame);
    // Finds or makes the entry of `key` and marks it drawn in `frame`; end() when it cannot fit.
    Entries::iterator Use(const Key& key, const std::shared_ptr<Sprite>& sprite, int64_t frame);
    void Erase(Entries::iterator it);

    SDL_Renderer* renderer_;
    Budget budget_;
    Entries entries_;
    Pool pictures_, dots_;
    size_t evictions_ = 0;
    bool tintOnCopy_ = false;
    std::map<int, std::vector<uint8_t>> masks_;
    size_t maskBytes_ = 0;
    static constexpr size_t MAX_MASK_BYTES = 1u << 20;  // past it the masks are made afresh
};

}  // namespace engine
