#pragma once
// Turns texts into textures: rich-text runs, word wrap at a pixel width, line alignment, bold.
// Each distinct (text, size, colour, width, alignment) is laid out once and kept while it is
// drawn; entries unused for a while are dropped.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/engine/Math.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class FontLibrary;

class TextCache {
public:
    struct Request {
        std::string text;
        int pixelSize = 16;
        bool bold = false;
        Color color = Color::White();  // alpha is ignored: apply it when drawing
        bool richText = true;
        int wrapWidth = 0;             // pixels; 0 = no wrapping
        int align = 0;                 // -1 left, 0 centre, 1 right (for lines of a paragraph)
    };
    struct Entry {
        SDL_Texture* texture = nullptr;  // null for empty text or without a font
        int width = 0, height = 0;
        int64_t lastUsed = 0;
    };

    TextCache(SDL_Renderer* renderer, FontLibrary& fonts) : renderer_(renderer), fonts_(fonts) {}
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    const Entry& Get(const Request& r, int64_t frame);
    // Drops entries not used since `frame - maxAge`.
    void Trim(int64_t frame, int64_t maxAge = 120);
    size_t size() const { return entries_.size(); }

private:
    Entry Build(const Request& r);
    SDL_Renderer* renderer_;
    FontLibrary& fonts_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace engine
