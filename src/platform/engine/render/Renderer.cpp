/*
 * Turns a scene into SDL draw calls, one frame at a time. RenderFrame runs the enabled cameras,
 * those with a target texture first, then the screen canvases, and trims the text and picture
 * caches at the end. RenderCamera picks the target or viewport for a camera and hands over to
 * DrawWorld, which puts sprites, particles and lines into one sorted list and draws each by its
 * kind. DrawWorld sets passW_ and passH_, which the sprite, particle and line methods read for
 * culling and scale, so these run inside a pass. frame_ stamps what is asked of the caches.
 */
#include "platform/engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/Scene.h"
#include "platform/engine/render/FontLibrary.h"
#include "platform/engine/render/LineRenderer.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/ScaledTextures.h"
#include "platform/engine/render/SortingLayers.h"
#include "platform/engine/render/Sprite.h"
#include "platform/engine/render/SpriteRenderer.h"
#include "platform/engine/render/TextCache.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Text.h"

namespace engine {

namespace {

SDL_Color ToSdl(Color c) {
    // Clamping comes first because converting an out-of-range float to Uint8 is undefined. Adding
    // 0.5 before the cut rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    auto b = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

SDL_Vertex V(Vector2 p, SDL_Color c, float u, float v) { return SDL_Vertex{{p.x, p.y}, c, {u, v}}; }

// Alpha goes in the top byte, then red, green and blue, the order Modulate takes apart again:
// opaque red packs to 0xFFFF0000. The casts matter, since a Uint8 shifted by 24 as a plain int
// could overflow.
uint32_t Packed(SDL_Color c) {
    return (static_cast<uint32_t>(c.a) << 24) | (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | c.b;
}

// Two triangles sharing the diagonal from corner 0 to corner 2, so the four vertices must go round
// the quad in order (top left, top right, bottom right, bottom left).
constexpr int QUAD[6] = {0, 1, 2, 0, 2, 3};

}  // namespace

// One drawable of a pass. Exactly one of the three pointers is set, and DrawWorld takes an item
// with neither sprite nor particles to be a line. The pointers are borrowed from the scene for the
// length of one DrawWorld call.
struct Renderer::WorldItem {
    int layer, order;
    size_t seq;
    SpriteRenderer* sprite = nullptr;
    ParticleSystem* particles = nullptr;
    LineRenderer* line = nullptr;
};

// texts_ is built from *fonts_, so fonts_ has to stay declared before texts_ in the class: members
// are initialised in declaration order, not in the order written here.
Renderer::Renderer(SDL_Renderer* renderer)
    : renderer_(renderer),
      fonts_(std::make_unique<FontLibrary>()),
      texts_(std::make_unique<TextCache>(renderer, *fonts_)),
      scaled_(std::make_unique<ScaledTextures>(renderer)) {
    // Blending is the resting state for fills and lines. Code that switches to SDL_BLENDMODE_NONE
    // for an opaque fill has to switch back.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) scaled_->SetTintOnCopy(!(info.flags & SDL_RENDERER_SOFTWARE));
}

// The modulation stays on the texture until the next call, so a texture shared by several
// drawables needs it set before each copy. For example 0x80FF0000 means red 255, green and blue 0,
// alpha 128.
void Renderer::Modulate(SDL_Texture* texture, uint32_t modulation) {
    SDL_SetTextureColorMod(texture, (modulation >> 16) & 0xFF, (modulation >> 8) & 0xFF, modulation & 0xFF);
    SDL_SetTextureAlphaMod(texture, modulation >> 24);
}

// renderer_ is borrowed and not destroyed here. It has to outlive this object, because destroying
// an SDL renderer also frees its textures, and dot_ would then be freed twice. The text cache goes
// before the fonts it was built on.
Renderer::~Renderer() {
    texts_.reset();
    scaled_.reset();
    if (dot_) SDL_DestroyTexture(dot_);
}

// A null texture fills with the vertex colours alone, which placeholders and lines without a
// picture rely on.
void Renderer::Geometry(SDL_Texture* texture, const SDL_Vertex* v, int count, const int* indices, int indexCount) {
    SDL_RenderGeometry(renderer_, texture, v, count, indices, indexCount);
}

// Gives the texture to draw a sprite with, or null when there is none yet. A render texture
// answers with its native texture, which stays null until EnsureTarget has made one; a loaded
// picture is uploaded on first use and then kept on the sprite.
SDL_Texture* Renderer::TextureOf(Sprite& sprite) {
    if (RenderTexture* rt = sprite.renderTexture()) return static_cast<SDL_Texture*>(rt->native.get());
    if (!sprite.surface()) return nullptr;
    // A texture works only with the SDL renderer that made it, so a picture last uploaded by
    // another Renderer is uploaded anew.
    if (!sprite.nativeTexture || sprite.nativeOwner != this) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, static_cast<SDL_Surface*>(sprite.surface()));
        if (!t) return nullptr;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        sprite.nativeTexture = std::shared_ptr<void>(t, [](void* p) { SDL_DestroyTexture(static_cast<SDL_Texture*>(p)); });
        sprite.nativeOwner = this;
    }
    return static_cast<SDL_Texture*>(sprite.nativeTexture.get());
}

// Made on first need and kept until the destructor. After a failure dot_ stays null, so the next
// call tries again.
SDL_Texture* Renderer::DotTexture() {
    if (dot_) return dot_;
    // A soft round dot: the default particle.
    auto* s = static_cast<SDL_Surface*>(ScaledTextures::MakeDotSurface(32));
    if (!s) return nullptr;
    dot_ = SDL_CreateTextureFromSurface(renderer_, s);
    // The texture has its own copy of the pixels, so the surface can go whether or not the upload
    // worked.
    SDL_FreeSurface(s);
    if (dot_) SDL_SetTextureBlendMode(dot_, SDL_BLENDMODE_BLEND);
    return dot_;
}

// Takes the corners in ring order, so 0-2 and 1-3 are the diagonals of the cross, also for a
// turned quad. The draw colour is left changed; other fills set their own before drawing.
void Renderer::DrawPlaceholder(const SDL_Vertex* quad) {
    // Magenta with a dark cross, so a missing picture is impossible to overlook.
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = quad[i];
        v[i].color = {255, 0, 255, 255};
    }
    Geometry(nullptr, v, 4, QUAD, 6);
    SDL_SetRenderDrawColor(renderer_, 60, 0, 60, 255);
    SDL_RenderDrawLineF(renderer_, v[0].position.x, v[0].position.y, v[2].position.x, v[2].position.y);
    SDL_RenderDrawLineF(renderer_, v[1].position.x, v[1].position.y, v[3].position.x, v[3].position.y);
    ++stats_.placeholders;
}

// Makes sure the camera's target has a native texture of the wanted size. False means there is
// nothing to draw into, and RenderCamera then gives up on that camera.
bool Renderer::EnsureTarget(Camera& camera) {
    RenderTexture* rt = camera.targetTexture;
    if (!rt) return false;
    SDL_Texture* t = static_cast<SDL_Texture*>(rt->native.get());
    int w = 0, h = 0;
    if (t) SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    // A first use and a changed size both end here. The old picture is not carried over, which
    // does no harm as DrawWorld repaints the whole target straight after.
    if (!t || w != rt->width || h != rt->height) {
        t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, std::max(1, rt->width),
                              std::max(1, rt->height));
        if (!t) {
            Log::Warning(std::string("Render texture cannot be made: ") + SDL_GetError());
            return false;
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        rt->native = std::shared_ptr<void>(t, [](void* p) { SDL_DestroyTexture(static_cast<SDL_Texture*>(p)); });
    }
    return true;
}

// Runs every frame so that cameras created since the last one get a hook too; those that have one
// are passed over. The hook keeps `this` and a reference to the engine, so both must live as long
// as a camera may call it.
void Renderer::InstallHooks(Engine& engine) {
    for (Camera* c : engine.scene().FindObjectsOfType<Camera>()) {
        if (c->renderHook) continue;
        c->renderHook = [this, &engine](Camera& cam) { RenderCamera(engine, cam); };
        // A render left pending while the camera had no hook is drawn now. The flag is cleared
        // first, so it happens once.
        if (c->renderPending) {
            c->renderPending = false;
            RenderCamera(engine, *c);
        }
    }
}

void Renderer::RenderCamera(Engine& engine, Camera& camera) {
    if (camera.targetTexture) {
        if (!EnsureTarget(camera)) return;
        // The target in use may itself be a texture, for instance when a hook fires during another
        // drawing, so it is remembered and put back instead of going to the window.
        SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
        SDL_SetRenderTarget(renderer_, static_cast<SDL_Texture*>(camera.targetTexture->native.get()));
        SDL_RenderSetViewport(renderer_, nullptr);
        DrawWorld(engine, camera, camera.targetTexture->width, camera.targetTexture->height);
        SDL_SetRenderTarget(renderer_, previous);
        return;
    }
    int w = engine.screenWidth(), h = engine.screenHeight();
    // The camera's viewport is measured from the bottom and SDL's from the top. On a screen 600
    // high, viewportY 0 with height 0.5 gives a top edge at (1 - 0 - 0.5) * 600 = 300, the lower
    // half.
    SDL_Rect vp{static_cast<int>(camera.viewportX * w), static_cast<int>((1 - camera.viewportY - camera.viewportHeight) * h),
                static_cast<int>(camera.viewportWidth * w), static_cast<int>(camera.viewportHeight * h)};
    SDL_RenderSetViewport(renderer_, &vp);
    DrawWorld(engine, camera, vp.w, vp.h);
    // Back to the full screen, or the screen canvases drawn later would be shifted and cut to this
    // camera's part.
    SDL_RenderSetViewport(renderer_, nullptr);
}

void Renderer::RenderFrame(Engine& engine) {
    ++frame_;
    // Reset before InstallHooks, since a pending render drawn there already counts.
    stats_ = {};
    Scene& scene = engine.scene();
    InstallHooks(engine);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    std::vector<Camera*> cameras;
    for (Camera* c : scene.FindObjectsOfType<Camera>())
        if (c->enabled()) cameras.push_back(c);
    // A stable sort keeps cameras of equal depth in the order found, so overlapping views do not
    // swap from frame to frame: depths 0, -1, 0 give the -1 camera, then the two others as they
    // were.
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    // Texture cameras first, so a screen camera's frame may show what they drew.
    for (Camera* c : cameras)
        if (c->targetTexture) RenderCamera(engine, *c);
    for (Camera* c : cameras)
        if (!c->targetTexture) RenderCamera(engine, *c);
    for (Canvas* canvas : ui::CanvasesInOrder(scene))
        if (!canvas->worldSpace()) DrawCanvas(*canvas);
    // Trimming waits until all drawing is over, because textures handed out by the caches are in
    // use up to this point.
    texts_->Trim(frame_);
    scaled_->Trim(frame_);
}

void Renderer::DrawWorld(Engine& engine, Camera& camera, int pixelW, int pixelH) {
    passW_ = pixelW;
    passH_ = pixelH;
    SDL_Color bg = ToSdl(camera.backgroundColor);
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, bg.a);
    SDL_Rect all{0, 0, pixelW, pixelH};
    // A filled rectangle is used because SDL_RenderClear ignores the viewport and would wipe the
    // views of other cameras. Without blending the background's alpha is written as it is, so a
    // transparent background leaves a transparent target texture.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(renderer_, &all);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    Scene& scene = engine.scene();
    std::vector<WorldItem> items;
    size_t seq = 0;
    auto layerOf = [this](const std::string& name) {
        // insert().second is true just the first time a name goes in, so an unknown layer is
        // logged once and not every frame.
        if (!SortingLayers::Known(name) && unknownLayers_.insert(name).second)
            Log::Warning("Unknown sorting layer \"" + name + "\" (drawn as \"Default\")");
        return SortingLayers::Order(name);
    };
    for (SpriteRenderer* s : scene.FindObjectsOfType<SpriteRenderer>())
        if (s->enabled()) items.push_back({layerOf(s->sortingLayer), s->sortingOrder, seq++, s, nullptr, nullptr});
    for (ParticleSystem* p : scene.FindObjectsOfType<ParticleSystem>())
        if (p->enabled() && p->particleCount() > 0)
            items.push_back({layerOf(p->sortingLayer), p->sortingOrder, seq++, nullptr, p, nullptr});
    for (LineRenderer* l : scene.FindObjectsOfType<LineRenderer>())
        if (l->enabled() && l->points.size() >= 2)
            items.push_back({layerOf(l->sortingLayer), l->sortingOrder, seq++, nullptr, nullptr, l});
    // seq is unique, so no two items compare equal and the order is fixed. With the same layer and
    // order, sprites come before particles and particles before lines, as they were collected.
    std::sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.seq < b.seq;
    });
    for (auto& it : items) {
        if (it.sprite) DrawSprite(camera, *it.sprite);
        else if (it.particles) DrawParticles(camera, *it.particles);
        else DrawLine(camera, *it.line);
    }
    // World-space canvases belong to the main view only.
    if (!camera.targetTexture && &camera == Camera::main(scene)) {
        // Drawn after the sorted items, so these canvases cover sprites, particles and lines
        // whatever their sorting layer.
        for (Canvas* canvas : ui::CanvasesInOrder(scene))
            if (canvas->worldSpace()) DrawCanvas(*canvas);
    }
}

// Works out the sprite's four screen corners, drops it if it is out of view, and then tries the
// cheap copy. Textured triangles are the fallback, and the placeholder the last resort.
void Renderer::DrawSprite(Camera& cam, SpriteRenderer& s) {
    Vector2 size = s.WorldSize();
    if (size.x <= 0 || size.y <= 0) return;
    const Transform& t = s.transform();
    Vector2 scale = t.lossyScale();
    // The sign of the scale is kept: a negative x scale swaps the left and right corners and so
    // mirrors the picture, which CopySprite has to detect from the corners.
    float hw = size.x * scale.x * 0.5f, hh = size.y * scale.y * 0.5f;
    Vector2 pos = t.position().xy();
    float rot = t.rotation();
    Vector2 corners[4] = {{-hw, hh}, {hw, hh}, {hw, -hh}, {-hw, -hh}};  // tl, tr, br, bl
    // Flipping swaps the texture coordinates and leaves the corners alone: flipX gives u0 = 1 and
    // u1 = 0. v is 0 at the top edge.
    float u0 = s.flipX ? 1.0f : 0.0f, u1 = 1 - u0, v0 = s.flipY ? 1.0f : 0.0f, v1 = 1 - v0;
    float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    SDL_Color c = ToSdl(s.color);
    SDL_Vertex quad[4];
    for (int i = 0; i < 4; ++i) {
        Vector2 world = pos + math::Rotate(corners[i], rot);
        quad[i] = V(cam.WorldToScreenPoint(world), c, us[i], vs[i]);
    }
    // Whole sprite off this view: nothing to draw.
    float minX = quad[0].position.x, maxX = minX, minY = quad[0].position.y, maxY = minY;
    for (auto& q : quad) {
        minX = std::min(minX, q.position.x); maxX = std::max(maxX, q.position.x);
        minY = std::min(minY, q.position.y); maxY = std::max(maxY, q.position.y);
    }
    if (maxX < 0 || maxY < 0 || minX > passW_ || minY > passH_) return;
    // Counts sprites that reach the view, including those that end up as a placeholder.
    ++stats_.sprites;
    if (CopySprite(s, quad)) return;
    auto sprite = s.ResolveSprite();
    SDL_Texture* tex = sprite ? TextureOf(*sprite) : nullptr;
    if (!tex && sprite && sprite->renderTexture()) return;  // not drawn into yet
    if (!tex) {
        DrawPlaceholder(quad);
        return;
    }
    Geometry(tex, quad, 4, QUAD, 6);
}

// True means the sprite is dealt with, even if it covered no pixel; false sends DrawSprite on to
// triangles.
bool Renderer::CopySprite(SpriteRenderer& s, const SDL_Vertex* quad) {
    // The quad on screen as a rectangle: its edges from the top left corner, its size and turn.
    // A software renderer fills textured triangles pixel by pixel through its slowest blender;
    // a copy of a picture kept at its on-screen size (turned when it must be) is far cheaper.
    Vector2 tl{quad[0].position.x, quad[0].position.y};
    Vector2 ex = Vector2{quad[1].position.x, quad[1].position.y} - tl;
    Vector2 ey = Vector2{quad[3].position.x, quad[3].position.y} - tl;
    float w = ex.Length(), h = ey.Length();
    if (w < 0.5f || h < 0.5f) return false;
    // The dot product of the edges is zero for a right angle. Edges (100, 0) and (1, 50) give 100
    // against a limit of 0.001 * 100 * 50 = 5, so that quad goes to triangles, as a copy cannot
    // show a slant.
    if (std::fabs(ex.x * ey.x + ex.y * ey.y) > 1e-3f * w * h) return false;  // sheared
    float angle = std::atan2(ex.y, ex.x) * RAD2DEG;
    bool turned = std::fabs(angle) > 0.01f;
    // With screen y pointing down, the cross product of the top and left edges is positive unless
    // the quad is mirrored. A negative x scale gives ex = (-w, 0), ey = (0, h): the angle is 180
    // and the product negative. Half a turn plus a vertical flip is the same as a horizontal
    // mirror, hence flipV toggles.
    bool mirrored = ex.x * ey.y - ex.y * ey.x < 0;
    bool flipH = s.flipX, flipV = s.flipY != mirrored;
    bool upright = !turned && !flipH && !flipV;
    // Upright pictures cover the pixels whose centres lie inside them, as triangles would, so
    // neighbouring tiles meet without gaps; turned ones keep their rounded size about the centre.
    int x0 = static_cast<int>(std::lround(tl.x)), y0 = static_cast<int>(std::lround(tl.y));
    // Both edges are rounded, not the width. A tile from 10.4, 20.3 wide, covers 10 to 31 and so
    // gets 21 pixels, and its neighbour starting at 30.7 begins at 31.
    int pw = upright ? static_cast<int>(std::lround(tl.x + w)) - x0 : static_cast<int>(std::lround(w));
    int ph = upright ? static_cast<int>(std::lround(tl.y + h)) - y0 : static_cast<int>(std::lround(h));
    if (pw <= 0 || ph <= 0) return true;
    // A turned picture goes through a temporary of its whole bounding box: for pictures larger
    // than the view, filling only the visible triangles is cheaper.
    if (turned && static_cast<int64_t>(pw) * ph > static_cast<int64_t>(passW_) * passH_) return false;
    auto sprite = s.ResolveSprite();
    // Render textures have no surface to scale and go to triangles; a missing sprite goes back so
    // that DrawSprite can show the placeholder.
    if (!sprite || !sprite->surface()) return false;
    ScaledTextures::Scaled scaled = scaled_->Get(sprite, pw, ph, Packed(quad[0].color), frame_);
    if (!scaled.texture) return false;
    Modulate(scaled.texture, scaled.modulation);  // particles of this picture may have tinted it otherwise
    Vector2 centre = tl + (ex + ey) * 0.5f;
    // The unturned rectangle about the quad's centre: SDL turns a copy about its middle when no
    // other point is given, clockwise in degrees, which matches an angle taken with y pointing
    // down.
    SDL_FRect dst{centre.x - pw * 0.5f, centre.y - ph * 0.5f, static_cast<float>(pw), static_cast<float>(ph)};
    if (upright) {
        // The blend mode stays on the cached texture, so both branches set it. An opaque upright
        // copy can skip blending.
        SDL_SetTextureBlendMode(scaled.texture, scaled.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_Rect d{x0, y0, pw, ph};
        SDL_RenderCopy(renderer_, scaled.texture, nullptr, &d);
    } else {
        // A turned copy does not fill its bounding box, so it blends even when the picture is
        // opaque.
        SDL_SetTextureBlendMode(scaled.texture, SDL_BLENDMODE_BLEND);
        int flip = (flipH ? SDL_FLIP_HORIZONTAL : 0) | (flipV ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(renderer_, scaled.texture, nullptr, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
    }
    return true;
}

void Renderer::DrawParticles(Camera& cam, ParticleSystem& p) {
    std::shared_ptr<Sprite> sprite;
    if (!p.sprite.empty()) {
        sprite = Sprite::Load(p.engine().resources(), p.sprite);
        // A picture with neither surface nor texture is dropped, and its particles are drawn as
        // dots.
        if (sprite && !sprite->surface() && !TextureOf(*sprite)) sprite.reset();
    }
    // orthographicSize is half the view's height in world units: 600 pixels with a size of 5 give
    // 600 / 10 = 60 pixels per unit.
    float pixelsPerUnit = cam.orthographicSize > 0 ? passH_ / (cam.orthographicSize * 2) : 1;
    // Axis-aligned copies of a picture kept at the particle's size in whole pixels: the software
    // renderer blits these far faster than it fills triangles or stretches through temporaries.
    for (const auto& part : p.particles()) {
        Vector2 c = cam.WorldToScreenPoint(part.position);
        // Half the size, in pixels: a particle of size 0.3 at 60 pixels per unit has r = 9.
        float r = p.SizeAt(part) * pixelsPerUnit * 0.5f;
        if (r <= 0.2f || c.x + r < 0 || c.y + r < 0 || c.x - r > passW_ || c.y - r > passH_) continue;
        SDL_Color col = ToSdl(p.ColorAt(part));
        if (col.a == 0) continue;
        int d = std::max(1, static_cast<int>(std::lround(2 * r)));
        // A copy kept at the particle's size; a dot carries the particle's colour already unless
        // the renderer tints as it copies.
        SDL_Texture* tex = nullptr;
        uint32_t modulation = Packed(col);
        if (!sprite) {
            ScaledTextures::Scaled dot = scaled_->Dot(d, Packed(col), frame_);
            if ((tex = dot.texture)) modulation = dot.modulation;
        } else if (sprite->surface()) {
            // Asked for in white, so particles of the same diameter can share a copy whatever
            // their colours; the tint comes from the modulation below.
            tex = scaled_->Get(sprite, d, d, ScaledTextures::WHITE, frame_).texture;
        }
        bool exact = tex != nullptr;
        if (!tex) tex = sprite ? TextureOf(*sprite) : DotTexture();
        if (!tex) continue;
        Modulate(tex, modulation);
        if (exact) {
            SDL_Rect dst{static_cast<int>(std::lround(c.x - d * 0.5f)), static_cast<int>(std::lround(c.y - d * 0.5f)), d, d};
            SDL_RenderCopy(renderer_, tex, nullptr, &dst);
        } else {
            SDL_FRect dst{c.x - r, c.y - r, 2 * r, 2 * r};
            SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
            // This texture is the picture's own or the common dot, used by other drawing too, so
            // the particle's tint is taken off again.
            Modulate(tex, ScaledTextures::WHITE);
        }
        ++stats_.particles;
    }
}

// Builds one quad per segment and sends them all in a single call. The texture's u runs from 0 to
// 1 over the whole line, and the width blends from start to end along the same measure.
void Renderer::DrawLine(Camera& cam, LineRenderer& l) {
    auto pts = l.WorldPoints();
    auto sprite = l.ResolveTexture();
    SDL_Texture* tex = sprite ? TextureOf(*sprite) : nullptr;
    float pixelsPerUnit = cam.orthographicSize > 0 ? passH_ / (cam.orthographicSize * 2) : 1;
    SDL_Color col = ToSdl(l.color);
    float total = 0;
    for (size_t i = 1; i < pts.size(); ++i) total += Vector2::Distance(pts[i - 1], pts[i]);
    float along = 0;
    batch_.clear();
    indices_.clear();
    for (size_t i = 1; i < pts.size(); ++i) {
        Vector2 a = pts[i - 1], b = pts[i];
        Vector2 dir = (b - a).Normalized();
        // Repeated points give a segment without direction. Skipping it loses nothing, as its
        // length is zero.
        if (dir.SqrLength() == 0) continue;
        Vector2 n{-dir.y, dir.x};
        float seg = Vector2::Distance(a, b);
        // Shares of the total length: segments 3 and 1 long get 0 to 0.75 and 0.75 to 1. The
        // halved widths below follow, so a line from width 0.4 to 0 reaches 0.05 to each side at
        // the joint.
        float t0 = total > 0 ? along / total : 0, t1 = total > 0 ? (along + seg) / total : 1;
        float w0 = math::LerpUnclamped(l.startWidth, l.endWidth, t0) * 0.5f;
        float w1 = math::LerpUnclamped(l.startWidth, l.endWidth, t1) * 0.5f;
        // Indices count from the start of the batch, so the second quad uses 4, 5, 6, 4, 6, 7.
        int base = static_cast<int>(batch_.size());
        batch_.push_back(V(cam.WorldToScreenPoint(a + n * w0), col, t0, 0));
        batch_.push_back(V(cam.WorldToScreenPoint(b + n * w1), col, t1, 0));
        batch_.push_back(V(cam.WorldToScreenPoint(b - n * w1), col, t1, 1));
        batch_.push_back(V(cam.WorldToScreenPoint(a - n * w0), col, t0, 1));
        for (int k : QUAD) indices_.push_back(base + k);
        along += seg;
    }
    (void)pixelsPerUnit;
    // A line whose points all coincide leaves the batch empty.
    if (!batch_.empty())
        Geometry(tex, batch_.data(), static_cast<int>(batch_.size()), indices_.data(), static_cast<int>(indices_.size()));
}

}  // namespace engine
