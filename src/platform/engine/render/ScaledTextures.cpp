/*
 * Builds pictures and soft dots in memory at their drawn size, uploads them as textures and finds
 * them again by sprite, size and colour. Get and Dot check the size and form the key; Use looks it
 * up and, on a miss, has Reserve free room before Make builds the pixels. The map owns the
 * textures, while each pool lists its keys in order of use and counts their bytes, so an entry
 * must enter and leave map, list and count together.
 */
#include "platform/engine/render/ScaledTextures.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/engine/render/Sprite.h"

namespace engine {

namespace {

// The colour and alpha modulation of a copy, applied once to the pixels (same integer rounding).
void Tint(SDL_Surface* s, uint32_t tint) {
    // Pixels are read as 32-bit ARGB8888 words, the format Make creates. A red of 200 under a tint
    // red of 128 becomes 200 * 128 / 255 = 100.
    Uint32 ta = tint >> 24, tr = (tint >> 16) & 0xFF, tg = (tint >> 8) & 0xFF, tb = tint & 0xFF;
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            Uint32 p = row[x];
            Uint32 a = (p >> 24) * ta / 255, r = ((p >> 16) & 0xFF) * tr / 255, g = ((p >> 8) & 0xFF) * tg / 255,
                   b = (p & 0xFF) * tb / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

bool AllOpaque(const SDL_Surface* s) {
    // The loop below takes alpha from the top byte, which holds only for this format; another
    // format counts as not opaque.
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}

}  // namespace

ScaledTextures::ScaledTextures(SDL_Renderer* renderer) : ScaledTextures(renderer, Budget{}) {}

ScaledTextures::~ScaledTextures() {
    // SDL destroys a renderer's textures along with it, so the cache must go before its renderer.
    for (auto& [k, e] : entries_)
        if (e.texture) SDL_DestroyTexture(e.texture);
}

std::vector<uint8_t> ScaledTextures::DotAlpha(int n) {
    std::vector<float> squares(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Pixel centres are mapped to -1..1: for n = 4 they are -0.75, -0.25, 0.25 and 0.75. Rows
        // and columns share the squares.
        float d = (i + 0.5f) / n * 2 - 1;
        squares[i] = d * d;
    }
    std::vector<uint8_t> alpha(static_cast<size_t>(n) * n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Alpha falls with the distance from the centre, and the clamp makes corners beyond
            // the circle 0. For n = 4 an inner pixel lies at 0.354, giving 0.646, which the
            // smoothing turns into 0.713 and so 181.
            float a = std::clamp(1.0f - std::sqrt(squares[x] + squares[y]), 0.0f, 1.0f);
            a = a * a * (3 - 2 * a);
            alpha[static_cast<size_t>(y) * n + x] = static_cast<uint8_t>(a * 255);
        }
    }
    return alpha;
}

void* ScaledTextures::MakeDotSurface(int n) { return MakeDot(DotAlpha(n), n, WHITE); }

void* ScaledTextures::MakeDot(const std::vector<uint8_t>& alpha, int n, uint32_t tint) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    // White tinted is the tint's colour; its alpha scales the dot's (Tint's rounding).
    Uint8 scaled[256];
    // A table spares a division per pixel: with a tint alpha of 128, 255 becomes 128 and 100
    // becomes 50.
    for (Uint32 v = 0; v < 256; ++v) scaled[v] = static_cast<Uint8>(v * (tint >> 24) / 255);
    const Uint32 rgb = tint & 0x00FFFFFFu;
    for (int y = 0; y < n; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        const uint8_t* a = alpha.data() + static_cast<size_t>(y) * n;
        for (int x = 0; x < n; ++x) row[x] = (static_cast<Uint32>(scaled[a[x]]) << 24) | rgb;
    }
    return s;
}

const std::vector<uint8_t>& ScaledTextures::DotMask(int n) {
    auto it = masks_.find(n);
    if (it != masks_.end()) return it->second;
    // Tested before the new mask is added, so the total can pass the limit by one mask. Clearing
    // ends references returned earlier; Make uses its own at once.
    if (maskBytes_ > MAX_MASK_BYTES) {
        masks_.clear();
        maskBytes_ = 0;
    }
    maskBytes_ += static_cast<size_t>(n) * n;
    return masks_.emplace(n, DotAlpha(n)).first->second;
}

ScaledTextures::Entry ScaledTextures::Make(const Sprite* sprite, int w, int h, uint32_t tint) {
    Entry e;
    e.tinted = tint != WHITE;
    SDL_Surface* scaled = nullptr;
    if (!sprite) {
        scaled = static_cast<SDL_Surface*>(MakeDot(DotMask(w), w, tint));
    } else {
        auto* src = static_cast<SDL_Surface*>(sprite->surface());
        scaled = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        // SDL_SoftStretchLinear needs both surfaces in the same 32-bit format, which Sprite::Load
        // ensures by converting to ARGB8888.
        if (scaled && (src->w != w || src->h != h ? SDL_SoftStretchLinear(src, nullptr, scaled, nullptr)
                                                  : SDL_BlitSurface(src, nullptr, scaled, nullptr)) != 0) {
            SDL_FreeSurface(scaled);
            scaled = nullptr;
        }
        if (scaled && e.tinted) Tint(scaled, tint);
        // Checked after tinting, so a translucent tint makes the copy count as blended. Dots keep
        // the default false because of their soft edge.
        if (scaled) e.opaque = AllOpaque(scaled);
    }
    if (!scaled) return e;
    // The upload copies the pixels, so the surface can be freed right after it, even on failure.
    e.texture = SDL_CreateTextureFromSurface(renderer_, scaled);
    SDL_FreeSurface(scaled);
    if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    return e;
}

ScaledTextures::Entries::iterator ScaledTextures::Use(const Key& key, const std::shared_ptr<Sprite>& sprite,
                                                     int64_t frame) {
    int w = std::get<1>(key), h = std::get<2>(key);
    Pool& pool = PoolOf(key);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        // At 4 bytes a pixel a 256 × 256 picture takes 262144, so the default picture budget holds
        // 96 of them.
        size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
        // Room is made before any pixels, so a refused request costs no stretching.
        if (!Reserve(pool, bytes, frame)) return entries_.end();
        Entry e = Make(sprite.get(), w, h, std::get<3>(key));
        e.sprite = sprite;
        // A failed build is kept too, at no bytes, so it is not tried again until the entry is
        // dropped.
        e.bytes = e.texture ? bytes : 0;
        it = entries_.emplace(key, std::move(e)).first;
        pool.recent.push_front(key);
        it->second.place = pool.recent.begin();
        pool.bytes += it->second.bytes;
    } else {
        // Splicing moves the list node without invalidating its iterator, so `place` stays right.
        pool.recent.splice(pool.recent.begin(), pool.recent, it->second.place);
    }
    it->second.lastUsed = frame;
    return it;
}

bool ScaledTextures::Reserve(Pool& pool, size_t bytes, int64_t frame) {
    size_t limit = Limit(pool);
    // Refused before the loop, or an oversized request would empty the pool for nothing.
    if (bytes > limit) return false;
    while (pool.bytes + bytes > limit && !pool.recent.empty()) {
        auto oldest = entries_.find(pool.recent.back());
        // The back of the list is the least recently used, so if it belongs to this frame the rest
        // do too; this relies on frame numbers not going backwards.
        if (oldest->second.lastUsed == frame) return false;  // everything kept is on screen
        Erase(oldest);
        ++evictions_;
    }
    return pool.bytes + bytes <= limit;
}

void ScaledTextures::Erase(Entries::iterator it) {
    Pool& pool = PoolOf(it->first);
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    pool.bytes -= it->second.bytes;
    pool.recent.erase(it->second.place);
    // Last, because the steps above still read the key, texture, size and list position from the
    // entry.
    entries_.erase(it);
}

ScaledTextures::Scaled ScaledTextures::Get(const std::shared_ptr<Sprite>& sprite, int w, int h, uint32_t tint,
                                           int64_t frame) {
    // The product is taken in 64 bits since two large ints could overflow. 4096 × 1024 is exactly
    // MAX_PIXELS and still accepted.
    if (!sprite || !sprite->surface() || w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > MAX_PIXELS) return {};
    auto it = Use(Key{sprite.get(), w, h, tintOnCopy_ ? WHITE : tint}, sprite, frame);
    if (it == entries_.end()) return {};
    if (!tintOnCopy_) return {it->second.texture, it->second.opaque, WHITE};
    // An opaque picture still needs blending when the modulation it is copied with is translucent.
    return {it->second.texture, it->second.opaque && (tint >> 24) == 0xFF, tint};
}

ScaledTextures::Scaled ScaledTextures::Dot(int diameter, uint32_t tint, int64_t frame) {
    if (diameter <= 0 || static_cast<int64_t>(diameter) * diameter > MAX_PIXELS) return {};
    // Rounds to the nearest of 64 steps and spreads them over 0..255 again: 128 and 130 both give
    // step 32, then 129, while 0 and 255 stay exact.
    auto level = [](uint32_t v) { return ((v * 63 + 127) / 255) * 255 / 63; };
    uint32_t kept = tintOnCopy_ ? WHITE
                                : (level(tint >> 24) << 24) | (level((tint >> 16) & 0xFF) << 16) |
                                      (level((tint >> 8) & 0xFF) << 8) | level(tint & 0xFF);
    auto it = Use(Key{nullptr, diameter, diameter, kept}, nullptr, frame);
    if (it == entries_.end()) return {};
    return {it->second.texture, false, tintOnCopy_ ? tint : WHITE};
}

void ScaledTextures::Trim(int64_t frame, int64_t maxAge) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Taken before Erase, which invalidates `it`.
        auto next = std::next(it);
        // With the default maxAge of 120, a tinted entry survives an age of 30 frames and goes at
        // 31.
        if (frame - it->second.lastUsed > (it->second.tinted ? maxAge / 4 : maxAge)) Erase(it);
        it = next;
    }
}

void ScaledTextures::SetBudget(Budget budget) {
    // Set first, because Limit reads it in the loop below.
    budget_ = budget;
    // Shrinking drops the least recently drawn first, whatever frame they were drawn in.
    for (Pool* pool : {&pictures_, &dots_}) {
        // Unlike Reserve, this does not spare the current frame, so textures returned earlier must
        // not be used after the call.
        while (pool->bytes > Limit(*pool) && !pool->recent.empty()) {
            Erase(entries_.find(pool->recent.back()));
            ++evictions_;
        }
    }
}

}  // namespace engine
