#include "platform/engine/render/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/engine/render/FontLibrary.h"
#include "platform/engine/ui/RichText.h"

namespace engine {

namespace {

SDL_Color ToSdl(Color c) {
    auto b = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), 255};
}

struct Piece {
    std::string text;
    Color color;
};
using Line = std::vector<Piece>;

// Splits runs into words and spaces, so wrapping can break between them.
std::vector<Piece> Words(const std::vector<ui::TextRun>& runs) {
    std::vector<Piece> out;
    for (auto& r : runs) {
        std::string cur;
        for (char ch : r.text) {
            if (ch == '\n') {
                if (!cur.empty()) out.push_back({cur, r.color});
                out.push_back({"\n", r.color});
                cur.clear();
            } else if (ch == ' ') {
                if (!cur.empty()) out.push_back({cur, r.color});
                out.push_back({" ", r.color});
                cur.clear();
            } else {
                cur += ch;
            }
        }
        if (!cur.empty()) out.push_back({cur, r.color});
    }
    return out;
}

// What one call of the font draws: adjacent pieces of one colour as one string, so kerning
// across them holds, and that string's width as the font lays it out.
struct Segment {
    std::string text;
    Color color;
    int width = 0;
};

// A line is measured as it is drawn, string by string. Adding up its words measured one by one
// comes out short (each word's width is rounded and the kerning between words is lost), and a
// texture that narrow cuts off the end of the last glyph.
std::vector<Segment> Segments(TTF_Font* font, const Line& line, const Piece* extra = nullptr) {
    std::vector<Segment> out;
    auto add = [&out](const Piece& p) {
        if (out.empty() || !(out.back().color == p.color)) out.push_back({"", p.color});
        out.back().text += p.text;
    };
    for (const Piece& p : line) add(p);
    if (extra) add(*extra);
    for (Segment& s : out) {
        int h = 0;
        if (TTF_SizeUTF8(font, s.text.c_str(), &s.width, &h) != 0) s.width = 0;
    }
    return out;
}

int Width(const std::vector<Segment>& segments) {
    int w = 0;
    for (const Segment& s : segments) w += s.width;
    return w;
}

}  // namespace

TextCache::~TextCache() {
    for (auto& [k, e] : entries_)
        if (e.texture) SDL_DestroyTexture(e.texture);
}

const TextCache::Entry& TextCache::Get(const Request& r, int64_t frame) {
    std::string key;
    key.reserve(r.text.size() + 48);
    key += std::to_string(r.pixelSize) + (r.bold ? "b" : "r") + std::to_string(r.wrapWidth) + "," +
           std::to_string(r.align) + (r.richText ? "R" : "P");
    SDL_Color c = ToSdl(r.color);
    key += std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "|" + r.text;
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.emplace(key, Build(r)).first;
    it->second.lastUsed = frame;
    return it->second;
}

void TextCache::Trim(int64_t frame, int64_t maxAge) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame - it->second.lastUsed > maxAge) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

TextCache::Entry TextCache::Build(const Request& r) {
    Entry e;
    if (r.text.empty()) return e;
    TTF_Font* font = fonts_.Get(r.pixelSize, r.bold);
    if (!font) return e;
    auto runs = ui::ParseRichText(r.text, r.color, r.richText);
    // Greedy wrapping: words fill a line while the line, measured as drawn, fits the width;
    // spaces at a break are dropped.
    std::vector<Line> lines(1);
    for (const Piece& w : Words(runs)) {
        if (w.text == "\n") {
            lines.emplace_back();
            continue;
        }
        bool space = w.text == " ";
        if (r.wrapWidth > 0 && !space && !lines.back().empty() &&
            Width(Segments(font, lines.back(), &w)) > r.wrapWidth) {
            while (!lines.back().empty() && lines.back().back().text == " ") lines.back().pop_back();
            lines.emplace_back();
        }
        if (space && lines.back().empty() && lines.size() > 1) continue;
        lines.back().push_back(w);
    }
    // Each line's strings are drawn first, so the texture is as wide as what they draw.
    using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
    std::vector<std::vector<Surface>> drawn(lines.size());
    std::vector<int> widths(lines.size(), 0);
    for (size_t li = 0; li < lines.size(); ++li) {
        for (const Segment& seg : Segments(font, lines[li])) {
            Surface s(TTF_RenderUTF8_Blended(font, seg.text.c_str(), ToSdl(seg.color)), &SDL_FreeSurface);
            if (!s) continue;
            widths[li] += s->w;
            drawn[li].push_back(std::move(s));
        }
    }
    int maxWidth = std::max(1, *std::max_element(widths.begin(), widths.end()));
    int lineSkip = TTF_FontLineSkip(font);
    int height = lineSkip * static_cast<int>(lines.size());
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, maxWidth, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!target) return e;
    SDL_FillRect(target, nullptr, SDL_MapRGBA(target->format, 0, 0, 0, 0));
    for (size_t li = 0; li < lines.size(); ++li) {
        int x = (maxWidth - widths[li]) * (r.align + 1) / 2;
        for (const Surface& s : drawn[li]) {
            SDL_SetSurfaceBlendMode(s.get(), SDL_BLENDMODE_NONE);
            SDL_Rect dst{x, static_cast<int>(li) * lineSkip, s->w, s->h};
            SDL_BlitSurface(s.get(), nullptr, target, &dst);
            x += s->w;
        }
    }
    e.texture = SDL_CreateTextureFromSurface(renderer_, target);
    if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    e.width = maxWidth;
    e.height = height;
    SDL_FreeSurface(target);
    return e;
}

}  // namespace engine
