#pragma once
// Draws a scene through an SDL renderer (the window's, or a software renderer on a surface
// for screenshots): every enabled camera in depth order (background, then sprites, lines and
// particles sorted by sorting layer and order, then world-space canvases), then the screen
// canvases. Cameras with a target texture draw into it; a disabled camera draws only when
// asked (Camera::Render, installed here as the camera's render hook).

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace engine {

class Engine;
class Scene;
class Camera;
class Canvas;
class Sprite;
class SpriteRenderer;
class ParticleSystem;
class LineRenderer;
class Image;
class Text;
class FontLibrary;
class TextCache;
class ScaledTextures;
struct UiRect;

class Renderer {
public:
    explicit Renderer(SDL_Renderer* renderer);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws one frame of the engine's current scene into the current render target.
    void RenderFrame(Engine& engine);
    // Draws what one camera sees into its target texture (or its screen viewport).
    void RenderCamera(Engine& engine, Camera& camera);

    SDL_Renderer* sdl() const { return renderer_; }
    FontLibrary& fonts() { return *fonts_; }
    // The stretched and tinted copies of pictures and particle dots (budget, bytes kept).
    ScaledTextures& scaledTextures() { return *scaled_; }
    // Counters of the last frame (benchmarks, tests).
    struct Stats {
        int sprites = 0, particles = 0, texts = 0, images = 0, placeholders = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    struct WorldItem;
    void InstallHooks(Engine& engine);
    void DrawWorld(Engine& engine, Camera& camera, int pixelW, int pixelH);
    void DrawSprite(Camera& cam, SpriteRenderer& s);
    void DrawParticles(Camera& cam, ParticleSystem& p);
    void DrawLine(Camera& cam, LineRenderer& l);
    void DrawCanvas(Canvas& canvas);
    void DrawImage(Canvas& canvas, Image& image);
    void DrawText(Canvas& canvas, Text& text);
    SDL_Texture* TextureOf(Sprite& sprite);
    SDL_Texture* DotTexture();
    bool CopySprite(SpriteRenderer& s, const SDL_Vertex* quad);
    void DrawPlaceholder(const SDL_Vertex* quad);
    void Geometry(SDL_Texture* texture, const SDL_Vertex* v, int count, const int* indices, int indexCount);
    bool EnsureTarget(Camera& camera);
    // Colour and alpha modulation of later copies of `texture` (0xAARRGGBB).
    static void Modulate(SDL_Texture* texture, uint32_t modulation);

    SDL_Renderer* renderer_;
    std::unique_ptr<FontLibrary> fonts_;
    std::unique_ptr<TextCache> texts_;
    std::unique_ptr<ScaledTextures> scaled_;
    SDL_Texture* dot_ = nullptr;
    int64_t frame_ = 0;
    Stats stats_;
    std::set<std::string> unknownLayers_;
    // Where the current camera pass draws (pixels), for world-to-screen.
    int passW_ = 0, passH_ = 0;
    std::vector<SDL_Vertex> batch_;
    std::vector<int> indices_;
};

}  // namespace engine
