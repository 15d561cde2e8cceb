#include "platform/engine/render/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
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
    int width = 0;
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
    std::vector<Piece> words = Words(runs);
    for (auto& w : words) {
        if (w.text == "\n") continue;
        int h = 0;
        TTF_SizeUTF8(font, w.text.c_str(), &w.width, &h);
    }
    // Greedy wrapping: words fill a line up to the width; spaces at a break are dropped.
    std::vector<Line> lines(1);
    std::vector<int> widths(1, 0);
    for (auto& w : words) {
        if (w.text == "\n") {
            lines.emplace_back();
            widths.push_back(0);
            continue;
        }
        bool space = w.text == " ";
        if (r.wrapWidth > 0 && !space && widths.back() > 0 && widths.back() + w.width > r.wrapWidth) {
            while (!lines.back().empty() && lines.back().back().text == " ") {
                widths.back() -= lines.back().back().width;
                lines.back().pop_back();
            }
            lines.emplace_back();
            widths.push_back(0);
        }
        if (space && lines.back().empty() && lines.size() > 1) continue;
        lines.back().push_back(w);
        widths.back() += w.width;
    }
    int lineSkip = TTF_FontLineSkip(font);
    int maxWidth = std::max(1, *std::max_element(widths.begin(), widths.end()));
    int height = lineSkip * static_cast<int>(lines.size());
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, maxWidth, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!target) return e;
    SDL_FillRect(target, nullptr, SDL_MapRGBA(target->format, 0, 0, 0, 0));
    for (size_t li = 0; li < lines.size(); ++li) {
        int x = (maxWidth - widths[li]) * (r.align + 1) / 2;
        // Adjacent pieces of one colour are drawn together so kerning across them holds.
        size_t i = 0;
        while (i < lines[li].size()) {
            std::string text = lines[li][i].text;
            Color col = lines[li][i].color;
            size_t j = i + 1;
            while (j < lines[li].size() && lines[li][j].color == col) text += lines[li][j++].text;
            SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), ToSdl(col));
            if (s) {
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
                SDL_Rect dst{x, static_cast<int>(li) * lineSkip, s->w, s->h};
                SDL_BlitSurface(s, nullptr, target, &dst);
                x += s->w;
                SDL_FreeSurface(s);
            }
            i = j;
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
