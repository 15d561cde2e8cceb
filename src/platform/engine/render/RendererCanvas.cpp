// The interface half of the Renderer: images (plain, filled, radial), texts and carets of the
// canvases, in their drawing order, clipped to scroll views.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/ScaledTextures.h"
#include "platform/engine/render/Sprite.h"
#include "platform/engine/render/TextCache.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Text.h"

namespace engine {

namespace {

SDL_Color ToSdl(Color c) {
    // The clamp keeps colours brighter than 1 at 255 instead of leaving the range of Uint8, and
    // the 0.5 rounds to nearest.
    auto b = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

SDL_Vertex V(Vector2 p, SDL_Color c, float u, float v) { return SDL_Vertex{{p.x, p.y}, c, {u, v}}; }
constexpr int QUAD[6] = {0, 1, 2, 0, 2, 3};

// Screen rectangle of a canvas rectangle (axis-aligned).
SDL_FRect ScreenRect(const Canvas& canvas, const UiRect& r) {
    // Canvas y grows upwards and screen y downwards, so the top left corner is the one at r.y +
    // r.h.
    Vector2 tl = canvas.CanvasToScreen({r.x, r.y + r.h});
    Vector2 br = canvas.CanvasToScreen({r.x + r.w, r.y});
    return {std::min(tl.x, br.x), std::min(tl.y, br.y), std::fabs(br.x - tl.x), std::fabs(br.y - tl.y)};
}

}  // namespace

// Draws the graphics in the order ui::DrawList gives, so later ones cover earlier ones. Items that
// are neither Image nor Text are passed over.
void Renderer::DrawCanvas(Canvas& canvas) {
    auto items = ui::DrawList(canvas);
    bool clipping = false;
    for (auto& item : items) {
        if (item.clipped) {
            SDL_FRect c = ScreenRect(canvas, item.clip);
            SDL_Rect r{static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(c.y)),
                       static_cast<int>(std::ceil(c.w)), static_cast<int>(std::ceil(c.h))};
            // The clip stays on the renderer until changed. `clipping` remembers that, so the
            // first unclipped item after a clipped one lifts it.
            SDL_RenderSetClipRect(renderer_, &r);
            clipping = true;
        } else if (clipping) {
            SDL_RenderSetClipRect(renderer_, nullptr);
            clipping = false;
        }
        if (auto* image = dynamic_cast<Image*>(item.graphic)) DrawImage(canvas, *image);
        else if (auto* text = dynamic_cast<Text*>(item.graphic)) DrawText(canvas, *text);
    }
    // A list may end on a clipped item; left in place, its clip would cut the next canvas as well.
    if (clipping) SDL_RenderSetClipRect(renderer_, nullptr);
}

// Picks the cheapest way to show the image: a triangle fan for a partial radial fill, a plain box
// without a sprite, a copy at screen size, or else a stretched copy of the texture.
void Renderer::DrawImage(Canvas& canvas, Image& image) {
    Color color = image.EffectiveColor();
    // About where ToSdl rounds alpha to 0: 0.0019 * 255 + 0.5 is 0.98, which is cut to 0.
    if (color.a <= 0.002f) return;
    UiRect r = image.Rect();
    // The divisions by r.w and r.h further down rely on this.
    if (r.w <= 0 || r.h <= 0) return;
    auto sprite = image.ResolveSprite();
    SDL_Texture* tex = sprite ? TextureOf(*sprite) : nullptr;
    if (sprite && image.preserveAspect && sprite->height() > 0) {
        float aspect = static_cast<float>(sprite->width()) / sprite->height();
        // The picture is fitted inside the rectangle and centred. A square picture in a 200 by 100
        // rectangle has aspect 1 against 2, so it becomes 100 wide and moves right by 50.
        if (r.w / r.h > aspect) {
            float w = r.h * aspect;
            r = {r.x + (r.w - w) * 0.5f, r.y, w, r.h};
        } else {
            float h = r.w / aspect;
            r = {r.x, r.y + (r.h - h) * 0.5f, r.w, h};
        }
    }
    ++stats_.images;
    SDL_Color c = ToSdl(color);
    // Canvas point -> vertex with texture coordinates from its place in the rectangle.
    auto vertex = [&](float x, float y) {
        // v is turned over because canvas y grows upwards: the top edge gets 0 and the bottom edge
        // 1.
        float u = r.w > 0 ? (x - r.x) / r.w : 0, v = r.h > 0 ? 1 - (y - r.y) / r.h : 0;
        return V(canvas.CanvasToScreen({x, y}), c, u, v);
    };
    float fill = math::Clamp01(image.fillAmount);
    if (image.filled() && fill <= 0) return;
    // A camera's texture that has not been drawn into yet shows nothing, not the
    // missing-picture box.
    if (sprite && !tex && sprite->renderTexture()) return;
    // A sprite without a texture is a missing picture. An image with no sprite at all is a plain
    // coloured box, drawn further down.
    if (sprite && !tex) {
        SDL_Vertex q[4] = {vertex(r.x, r.y + r.h), vertex(r.x + r.w, r.y + r.h), vertex(r.x + r.w, r.y), vertex(r.x, r.y)};
        DrawPlaceholder(q);
        return;
    }
    // A full radial fill shows the whole rectangle, so it takes the cheaper copy below.
    if (image.filled() && image.fillMethod == "Radial360" && fill < 1) {
        // A fan from the centre sweeping `fill` of the full turn from the origin side.
        Vector2 centre = r.Center();
        float startDeg[4] = {270, 0, 90, 180};  // bottom, right, top, left (maths angles)
        float start = startDeg[std::clamp(image.fillOrigin, 0, 3)];
        // Maths angles grow anticlockwise, so a clockwise sweep is negative. Origin 2 (top, 90
        // degrees) with a fill of 0.25 clockwise runs from 90 to 0, in steps of 6 degrees: 15 of
        // them.
        float sweep = fill * 360 * (image.fillClockwise ? -1.0f : 1.0f);
        int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / 6)));
        batch_.clear();
        indices_.clear();
        batch_.push_back(vertex(centre.x, centre.y));
        for (int i = 0; i <= steps; ++i) {
            float a = (start + sweep * i / steps) * DEG2RAD;
            Vector2 d{std::cos(a), std::sin(a)};
            // Where the ray from the centre leaves the rectangle.
            float tx = std::fabs(d.x) > 1e-6f ? (r.w * 0.5f) / std::fabs(d.x) : 1e9f;
            float ty = std::fabs(d.y) > 1e-6f ? (r.h * 0.5f) / std::fabs(d.y) : 1e9f;
            // The nearer edge is where the ray leaves. In a 100 by 50 rectangle at 45 degrees, tx
            // is 70.7 and ty 35.4, so it goes out through the top. The 1e9 above stands for an
            // edge the ray runs alongside.
            float t = std::min(tx, ty);
            batch_.push_back(vertex(centre.x + d.x * t, centre.y + d.y * t));
            if (i > 0) {
                // Vertex 0 is the centre, so rim point i sits at index i + 1, and each triangle
                // joins the centre to the previous and the present rim point.
                indices_.push_back(0);
                indices_.push_back(i);
                indices_.push_back(i + 1);
            }
        }
        Geometry(tex, batch_.data(), static_cast<int>(batch_.size()), indices_.data(), static_cast<int>(indices_.size()));
        return;
    }
    float x0 = r.x, x1 = r.x + r.w, y0 = r.y, y1 = r.y + r.h;
    // Origin 1 keeps the top or right edge in place and other origins the bottom or left. A
    // horizontal fill of 0.25 on a width of 200 with origin 1 shows x from 150 to 200. A method
    // other than Vertical fills sideways.
    if (image.filled() && fill < 1) {
        if (image.fillMethod == "Vertical") {
            if (image.fillOrigin == 1) y0 = y1 - r.h * fill;
            else y1 = y0 + r.h * fill;
        } else {
            if (image.fillOrigin == 1) x0 = x1 - r.w * fill;
            else x1 = x0 + r.w * fill;
        }
    }
    // Axis-aligned: a plain fill or a (partial) copy, much cheaper than triangles in software.
    SDL_FRect dst = ScreenRect(canvas, {x0, y0, x1 - x0, y1 - y0});
    if (!tex) {
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        // An opaque box is written, not blended: a panel's backdrop costs a plain fill.
        if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRectF(renderer_, &dst);
        // The blend mode belongs to the whole renderer, and later fills expect blending.
        if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        return;
    }
    // A picture of a surface is copied from a copy kept at the rectangle's pixel size, so the
    // software renderer blends without stretching every frame; the filled part is a piece of it.
    SDL_FRect full = ScreenRect(canvas, r);
    uint32_t tint = (static_cast<uint32_t>(c.a) << 24) | (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | c.b;
    // Scaled to the whole rectangle and not to the filled part, so a changing fill amount can keep
    // using the same copy.
    ScaledTextures::Scaled scaled =
        scaled_->Get(sprite, static_cast<int>(full.w), static_cast<int>(full.h), tint, frame_);
    if (scaled.texture) {
        int fw = static_cast<int>(full.w), fh = static_cast<int>(full.h);
        // The filled part in pixels of the scaled copy, rows counted from the top. A vertical fill
        // of 0.25 from the bottom, 100 pixels high, takes rows 75 to 100.
        int sx0 = static_cast<int>(std::lround((x0 - r.x) / r.w * fw)), sx1 = static_cast<int>(std::lround((x1 - r.x) / r.w * fw));
        int sy0 = static_cast<int>(std::lround((1 - (y1 - r.y) / r.h) * fh)), sy1 = static_cast<int>(std::lround((1 - (y0 - r.y) / r.h) * fh));
        if (sx1 <= sx0 || sy1 <= sy0) return;
        SDL_Rect src{sx0, sy0, sx1 - sx0, sy1 - sy0};
        // Source and destination have the same size, so nothing is stretched, and a growing fill
        // uncovers the picture without moving it.
        SDL_Rect to{static_cast<int>(full.x) + sx0, static_cast<int>(full.y) + sy0, src.w, src.h};
        SDL_SetTextureBlendMode(scaled.texture, scaled.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        Modulate(scaled.texture, scaled.modulation);  // particles of this picture may have tinted it otherwise
        SDL_RenderCopy(renderer_, scaled.texture, &src, &to);
        return;
    }
    // Without a scaled copy, the texture itself is stretched. The source is now in the texture's
    // own pixels, at least 1 by 1 so that a thin fill still has something to copy.
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    SDL_Rect src{static_cast<int>((x0 - r.x) / r.w * tw), static_cast<int>((1 - (y1 - r.y) / r.h) * th),
                 std::max(1, static_cast<int>((x1 - x0) / r.w * tw)), std::max(1, static_cast<int>((y1 - y0) / r.h * th))};
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_RenderCopyF(renderer_, tex, &src, &dst);
    // The texture belongs to the sprite and may be drawn elsewhere, so the tint is removed after
    // use.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
}

// Gets the text as a texture from the cache, places it in its box, and draws shadow, text and
// caret in that order.
void Renderer::DrawText(Canvas& canvas, Text& text) {
    Color color = text.EffectiveColor();
    InputField* field = text.gameObject().GetComponentInParent<InputField>();
    // Other texts under the same input field get no caret; just the one the field types into does.
    bool caret = field && field->textComponent == &text && field->caretVisible();
    if ((text.text.empty() && !caret) || color.a <= 0.002f) return;
    UiRect r = text.Rect();
    float k = canvas.PixelsPerCanvasUnit();
    // Font size is in canvas units: 20 at 1.5 pixels per unit asks for 30 pixels. Below 4 the text
    // is left out altogether.
    int px = static_cast<int>(std::lround(text.fontSize * k));
    if (px < 4) return;
    SDL_FRect box = ScreenRect(canvas, r);
    TextCache::Request req;
    req.text = text.text;
    req.pixelSize = px;
    req.bold = text.bold;
    req.color = color;
    req.richText = text.richText;
    req.wrapWidth = text.wrap && box.w > 0 ? static_cast<int>(box.w) : 0;
    req.align = text.HorizontalAlign();
    const TextCache::Entry& e = texts_->Get(req, frame_);
    ++stats_.texts;
    float w = static_cast<float>(e.width), h = static_cast<float>(e.height);
    // An empty field still shows its caret, which needs a line height to stand in: 20 pixels give
    // 24.
    if (text.text.empty()) w = 0, h = static_cast<float>(px) * 1.2f;
    int ha = text.HorizontalAlign(), va = text.VerticalAlign();
    // ha is -1, 0 or 1 for left, centre or right. Text 80 wide in a box of 200 starts at 0, 60 or
    // 120.
    float x = box.x + (box.w - w) * (ha + 1) * 0.5f;
    const float caretWidth = std::max(1.5f, px / 12.0f);
    // An entry longer than its field shows its end, where the typing goes (the field clips it).
    if (field && field->textComponent == &text && w + caretWidth + 1 > box.w) x = box.x + box.w - w - caretWidth - 1;
    // va counts the other way round, as screen y grows downwards: 1 puts the text at the top and
    // -1 at the bottom.
    float y = box.y + (box.h - h) * (1 - va) * 0.5f;
    if (!e.texture && !text.text.empty()) {
        // No font: a placeholder box where the text would be.
        float pw = std::max(box.w, static_cast<float>(px)), ph = static_cast<float>(px);
        SDL_Vertex q[4] = {V({box.x, box.y}, {}, 0, 0), V({box.x + pw, box.y}, {}, 1, 0),
                           V({box.x + pw, box.y + ph}, {}, 1, 1), V({box.x, box.y + ph}, {}, 0, 1)};
        DrawPlaceholder(q);
        return;
    }
    if (e.texture) {
        Uint8 alpha = ToSdl(color).a;
        // The shadow is the same texture tinted black and drawn first, so the text covers it; the
        // offset grows with the font, 2 pixels at 28.
        if (text.shadow) {
            float off = std::max(1.0f, px / 14.0f);
            SDL_SetTextureColorMod(e.texture, 0, 0, 0);
            SDL_SetTextureAlphaMod(e.texture, static_cast<Uint8>(alpha * 0.7f));
            SDL_FRect s{x + off, y + off, w, h};
            SDL_RenderCopyF(renderer_, e.texture, nullptr, &s);
            // The texture is kept in the cache, so the black has to come off before the text
            // itself is drawn. The alpha is set anew just below.
            SDL_SetTextureColorMod(e.texture, 255, 255, 255);
        }
        SDL_SetTextureAlphaMod(e.texture, alpha);
        SDL_FRect dst{x, y, w, h};
        SDL_RenderCopyF(renderer_, e.texture, nullptr, &dst);
    }
    if (caret) {
        SDL_Color c = ToSdl(color);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        // One pixel after the text. Together with caretWidth, this is the room that was kept free
        // when a long entry was shifted left.
        float cx = x + w + 1;
        SDL_FRect bar{cx, y + h * 0.1f, caretWidth, h * 0.8f};
        SDL_RenderFillRectF(renderer_, &bar);
    }
}

}  // namespace engine
