/*
 * Draws real frames into an offscreen view of 1280 by 720 pixels and reads the pixels back. The
 * fixture registers the view with the engine and adds a main camera with a black background, so a
 * half transparent colour comes out at half its value. A test builds a scene, runs a frame, turns
 * a world point or a canvas rectangle into screen pixels and compares the colour channels there.
 * Pixels show the last frame drawn, so a change needs another frame before it can be read.
 * Renderer counters, the log and the cache's sizes cover what a pixel can't tell.
 */
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "UiFixture.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Log.h"
#include "platform/engine/RenderTexture.h"
#include "platform/engine/render/CameraTexture.h"
#include "platform/engine/render/FontLibrary.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/ScaledTextures.h"
#include "platform/engine/render/SpriteRenderer.h"
#include "platform/engine/render/Window.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/RichText.h"

using namespace engine;

namespace {
// A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000 gives 255, 128
// and 0.
int R(uint32_t p) { return (p >> 16) & 0xff; }
int G(uint32_t p) { return (p >> 8) & 0xff; }
int B(uint32_t p) { return p & 0xff; }
}  // namespace

class RenderTest : public UiTest {
protected:
    RenderTest() : view_(1280, 720) {
        engine_.AddSystem(&view_);
        GameObject& cam = scene().CreateObject("Main Camera");
        cam.tag = "MainCamera";
        camera_ = &cam.AddComponent<Camera>();
        camera_->backgroundColor = Color::Black();
    }
    // view_ is a member of this class and is destroyed before the base class's engine_, so the
    // engine must drop its pointer here.
    ~RenderTest() override { engine_.RemoveSystem(&view_); }
    // Pixel at a world point.
    uint32_t WorldPixel(Vector2 w) {
        // Goes through the main camera as it stands now, so moving or zooming it after the last
        // frame would pick the wrong pixel.
        Vector2 s = camera_->WorldToScreenPoint(w);
        return view_.PixelAt(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    OffscreenView view_;
    Camera* camera_;
};

TEST_F(RenderTest, MissingAndBrokenSpritesShowThePlaceholderWithOneLogLineEach) {
    LogCapture log;
    auto& a = scene().CreateObject("A").AddComponent<SpriteRenderer>();
    a.sprite = "No/Such/Sprite";
    a.transform().SetPosition({-2, 0, 0});
    auto& b = scene().CreateObject("B").AddComponent<SpriteRenderer>();
    b.sprite = "Broken/Sprite";
    b.transform().SetPosition({2, 0, 0});
    // Three frames give a repeated warning the chance to appear; two lines in all mean that each
    // name was reported once.
    engine_.RunFrames(3, 0.02f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2) << log.Text();
    EXPECT_TRUE(log.Contains("No/Such/Sprite"));
    EXPECT_TRUE(log.Contains("Broken/Sprite"));
    // The sample points lie a little off each sprite's centre, and the placeholder shows magenta
    // there: full red and blue, no green.
    for (Vector2 p : {Vector2{-2.2f, 0.1f}, Vector2{2.2f, 0.1f}}) {
        uint32_t px = WorldPixel(p);
        EXPECT_EQ(R(px), 255);
        EXPECT_EQ(G(px), 0);
        EXPECT_EQ(B(px), 255);
    }
    // Two after three frames, not six: the counter covers one frame.
    EXPECT_EQ(view_.renderer()->stats().placeholders, 2);
}

TEST_F(RenderTest, SpritesSortByLayerAndOrderAndTint) {
    auto make = [&](const char* name, const char* layer, int order, Color c) -> SpriteRenderer& {
        auto& s = scene().CreateObject(name).AddComponent<SpriteRenderer>();
        s.sprite = "Square";
        s.sortingLayer = layer;
        s.sortingOrder = order;
        s.color = c;
        return s;
    };
    // All three squares lie at the origin, so the pixel there shows the topmost. The layer counts
    // before the order: Ground at 50 stays below Tanks at -1, and within Tanks 0 covers -1. The
    // expected winner is created first, so drawing in order of creation would hide it.
    make("Top", "Tanks", 0, {0, 1, 0, 1});
    make("Under", "Tanks", -1, {1, 0, 0, 1});
    make("Ground", "Ground", 50, {0, 0, 1, 1});
    engine_.RunFrame(0.02f);
    uint32_t px = WorldPixel({0, 0});
    EXPECT_EQ(G(px), 255) << std::hex << px;
    EXPECT_EQ(R(px), 0);
}

TEST_F(RenderTest, CanvasGroupAlphaReachesDrawnChildren) {
    GameObject& panel = Widget("Panel", 640, 360, 200, 200);
    // The panel's own picture is fully transparent, so the white at the centre can come from the
    // child alone.
    panel.GetComponent<Image>()->color = {1, 1, 1, 0};
    GameObject& child = Widget("Child", 0, 0, 100, 100, &panel);
    child.GetComponent<Image>()->color = {1, 1, 1, 1};
    auto& group = panel.AddComponent<CanvasGroup>();
    group.alpha = 0.5f;
    engine_.RunFrame(0.02f);
    uint32_t px = view_.PixelAt(640, 360);
    EXPECT_NEAR(R(px), 128, 2) << "white at half alpha over black";
    group.alpha = 0;
    engine_.RunFrame(0.02f);
    EXPECT_EQ(R(view_.PixelAt(640, 360)), 0);
}

TEST_F(RenderTest, TextDrawsCyrillicGlyphsAndColourTags) {
    GameObject& o = Widget("Label", 640, 360, 600, 100);
    // Hides the widget's own picture, which would otherwise add white pixels to the count.
    o.GetComponent<Image>()->color.a = 0;
    auto& t = o.AddComponent<Text>();
    t.fontSize = 60;
    t.text = "<color=#FF0000FF>В БОЙ!</color> ◇◆◈▼";
    LogCapture log;
    engine_.RunFrame(0.02f);
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << log.Text();
    EXPECT_EQ(view_.renderer()->stats().placeholders, 0) << "the font is found";
    int red = 0, white = 0;
    // The scan covers the label's rectangle: 640 ± 300 across and 360 ± 50 down. The thresholds
    // leave out the blended pixels at glyph edges, which are neither clearly red nor clearly
    // white.
    for (int y = 310; y < 410; ++y) {
        for (int x = 340; x < 940; ++x) {
            uint32_t p = view_.PixelAt(x, y);
            if (R(p) > 200 && G(p) < 60) ++red;
            if (R(p) > 200 && G(p) > 200 && B(p) > 200) ++white;
        }
    }
    EXPECT_GT(red, 300) << "the tagged part is red";
    EXPECT_GT(white, 300) << "the glyphs draw in the base colour";
}

TEST(RichTextTest, ParsesColourTagsAndKeepsEverythingElse) {
    // A tag with an unreadable colour stays in the text together with its closing tag, and so does
    // a lone "<". Two runs are left: the red word, and the rest in the base colour passed in.
    auto runs = ui::ParseRichText("<color=#FF0000>Red</color> and <3 <color=bad>x</color>", Color::White());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "Red");
    EXPECT_EQ(runs[0].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(runs[1].text, " and <3 <color=bad>x</color>");
    EXPECT_EQ(ui::StripRichText("<color=#00FF00FF>ник</color>: привет"), "ник: привет");
}

TEST_F(RenderTest, DisabledCameraDrawsIntoItsTextureOnlyWhenAsked) {
    auto& s = scene().CreateObject("Box").AddComponent<SpriteRenderer>();
    s.sprite = "Square";
    GameObject& mapCam = scene().CreateObject("Map Camera");
    auto& cam = mapCam.AddComponent<Camera>();
    RenderTexture texture;
    texture.width = 64;
    texture.height = 64;
    // The camera holds a plain pointer to this local texture, so the texture has to outlive the
    // camera's last drawing.
    cam.targetTexture = &texture;
    cam.SetEnabled(false);
    engine_.RunFrame(0.02f);
    EXPECT_FALSE(texture.native) << "a disabled camera does not draw by itself";
    cam.Render();
    EXPECT_TRUE(texture.native);
    // The count is one because the frame before added nothing: the explicit call is the sole
    // drawing.
    EXPECT_EQ(cam.renderCount, 1);
}

TEST_F(RenderTest, ParticlesEmitAndDieInGameTime) {
    auto& p = scene().CreateObject("Fx").AddComponent<ParticleSystem>();
    p.emissionRate = 100;
    p.lifetime = 0.5f;
    p.loop = false;
    p.duration = 0.3f;
    // Ten frames make 0.2 s, and 100 particles a second give 20. None has reached its 0.5 s
    // lifetime yet.
    engine_.RunFrames(10, 0.02f);
    EXPECT_NEAR(p.particleCount(), 20, 1);
    EXPECT_GT(view_.renderer()->stats().particles, 0);
    // Emission ends at 0.3 s and the last particle dies by 0.8 s; these frames take the clock to
    // 1.0 s.
    engine_.RunFrames(40, 0.02f);
    EXPECT_FALSE(p.IsAlive()) << "stopped after its duration and every particle died";
    p.simulationSpeed = 2;
    p.Play();
    // Five frames are 0.1 s, which at double speed counts as 0.2 s and gives 20 particles again.
    engine_.RunFrames(5, 0.02f);
    EXPECT_NEAR(p.particleCount(), 20, 1) << "double simulation speed emits twice as fast";
}

TEST_F(RenderTest, TurnedFlippedAndMirroredSpritesKeepTheirPictureTheRightWayRound) {
    // Halves: red on the picture's left, blue on its right; 2 × 1 world units.
    struct Case {
        const char* name;
        float rotation;
        bool flipX;
        Vector2 scale;
        Vector2 redAt, blueAt;  // world points on either side of the centre
    };
    // Upright, the centres of the halves lie 0.5 left and right of the middle. Turns run
    // counterclockwise: 90 degrees takes red from (-0.5, 0) to (0, -0.5), and 30 degrees to about
    // (-0.43, -0.25). A flip comes before the turn: red goes to (0.5, 0) first and then to (0,
    // 0.5).
    const Case cases[] = {
        {"upright", 0, false, {1, 1}, {-0.5f, 0}, {0.5f, 0}},
        {"quarter turn", 90, false, {1, 1}, {0, -0.5f}, {0, 0.5f}},
        {"slight turn", 30, false, {1, 1}, {-0.43f, -0.25f}, {0.43f, 0.25f}},
        {"half turn", 180, false, {1, 1}, {0.5f, 0}, {-0.5f, 0}},
        {"flipped", 0, true, {1, 1}, {0.5f, 0}, {-0.5f, 0}},
        {"mirrored by scale", 0, false, {-1, 1}, {0.5f, 0}, {-0.5f, 0}},
        {"flipped and turned", 90, true, {1, 1}, {0, 0.5f}, {0, -0.5f}},
    };
    auto& s = scene().CreateObject("Halves").AddComponent<SpriteRenderer>();
    s.sprite = "Halves";
    for (const Case& c : cases) {
        // One sprite serves every case, so rotation, scale and flip are each set anew and nothing
        // carries over from the case before.
        s.transform().SetRotation(c.rotation);
        s.transform().SetLocalScale(c.scale);
        s.flipX = c.flipX;
        engine_.RunFrame(0.02f);
        uint32_t red = WorldPixel(c.redAt), blue = WorldPixel(c.blueAt);
        EXPECT_GT(R(red), 200) << c.name << std::hex << " " << red;
        EXPECT_LT(B(red), 50) << c.name;
        EXPECT_GT(B(blue), 200) << c.name << std::hex << " " << blue;
        EXPECT_LT(R(blue), 50) << c.name;
        // The picture's corners lie about 1.12 from its centre and this point about 1.70, so it is
        // outside at every angle. The mask drops the alpha byte.
        EXPECT_EQ(WorldPixel({1.2f, 1.2f}) & 0xFFFFFF, 0u) << c.name << ": nothing drawn outside the picture";
    }
}

TEST_F(RenderTest, TintedAndPartlyFilledImagesDrawTheirColourOnlyWhereFilled) {
    GameObject& o = Widget("Bar", 640, 360, 400, 40);
    auto& image = *o.GetComponent<Image>();
    image.sprite = "Square";
    image.color = {0, 1, 0, 1};
    image.imageType = "Filled";
    image.fillAmount = 0.5f;
    engine_.RunFrame(0.02f);
    Vector2 c = ScreenCentre(o);
    // The bar is 400 pixels wide, so 100 pixels left and right of the centre are the middles of
    // its halves. At a fill of 0.5 the left one is coloured and the right one stays black.
    uint32_t filled = view_.PixelAt(static_cast<int>(c.x) - 100, static_cast<int>(c.y));
    EXPECT_EQ(filled & 0xFFFFFF, 0x00FF00u) << std::hex << filled;
    EXPECT_EQ(view_.PixelAt(static_cast<int>(c.x) + 100, static_cast<int>(c.y)) & 0xFFFFFF, 0u);
    // The same image changes its tint after being drawn, so a kept copy in the old colour would
    // show up as green.
    image.color = {1, 0, 0, 0.5f};
    image.fillAmount = 1;
    engine_.RunFrame(0.02f);
    uint32_t half = view_.PixelAt(static_cast<int>(c.x) + 100, static_cast<int>(c.y));
    EXPECT_NEAR(R(half), 128, 2) << "the new tint, half transparent over black";
    EXPECT_EQ(G(half), 0);
}

// A text is drawn whole however it is aligned: its ink on the screen covers exactly the columns
// the font inks for the whole string, placed in the rectangle by the alignment. Measuring a line
// word by word came out a few pixels short, and the end of the last glyph was cut off.
TEST_F(RenderTest, AlignedTextsDrawTheirLastGlyphWhole) {
    struct Case {
        const char* text;
        float size;
        bool bold;
        const char* alignment;
        float width;
    } cases[] = {
        {"кубки 0", 24, false, "MiddleCenter", 400},
        {"Танкист   золото 0   серебро 0   кубки 0", 20, true, "MiddleCenter", 900},
        {"W A S D — движение, мышь — прицел, левая кнопка — выстрел, Esc — выход", 18, false, "MiddleCenter", 1240},
        {"Музыка: 50", 18, false, "MiddleLeft", 300},
        {"Прозрачность 40 %", 24, true, "MiddleRight", 400},
        {"<color=#FF4040FF>Красные</color> против <color=#FFE060FF>Синих</color>", 24, false, "UpperCenter", 500},
    };
    // A font library apart from the renderer's, used to draw each string in one piece as the
    // measure for what the screen shows.
    FontLibrary fonts;
    for (const Case& c : cases) {
        GameObject& o = Widget(c.text, 640, 360, c.width, 60);
        o.GetComponent<Image>()->color.a = 0;
        auto& text = o.AddComponent<Text>();
        text.text = c.text;
        text.fontSize = c.size;
        text.bold = c.bold;
        text.alignment = c.alignment;
        // Without wrapping the text stays on one line, as the reference string does.
        text.wrap = false;
        engine_.RunFrame(0.02f);

        // The string in one piece as the font draws it (the canvas is at its reference size, so
        // the pixel size is the font size): its width and its inked columns.
        TTF_Font* font = fonts.Get(static_cast<int>(c.size), c.bold);
        ASSERT_NE(font, nullptr);
        // Tags are stripped because they take no room on the screen.
        SDL_Surface* whole =
            TTF_RenderUTF8_Blended(font, ui::StripRichText(c.text).c_str(), SDL_Color{255, 255, 255, 255});
        ASSERT_NE(whole, nullptr);
        // The conversion puts alpha in the top byte whatever format the font library returned, so
        // a shift by 24 tests for ink. The pitch is in bytes and is divided by 4 to count pixels.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(whole, SDL_PIXELFORMAT_ARGB8888, 0);
        // Both limits start beyond the opposite edge, so the first inked column replaces them
        // both.
        int inkLeft = argb->w, inkRight = -1;
        for (int y = 0; y < argb->h; ++y)
            for (int x = 0; x < argb->w; ++x)
                if (static_cast<const uint32_t*>(argb->pixels)[y * argb->pitch / 4 + x] >> 24)
                    inkLeft = std::min(inkLeft, x), inkRight = std::max(inkRight, x);
        // The full width, including blank columns at either side, is what alignment works with;
        // the ink limits are offsets inside it. It has to be read before the surface is freed.
        int wholeWidth = argb->w;
        SDL_FreeSurface(argb);
        SDL_FreeSurface(whole);

        // What the screen shows in the text's rectangle.
        UiRect r = ui::RectOf(o);
        // Canvas y grows upward and screen y downward, so the rectangle's top edge, y + h, gives
        // the first row to scan.
        Vector2 topLeft = canvas_->CanvasToScreen({r.x, r.y + r.h});
        // The columns of the whole screen are searched, not just the rectangle's, so ink that
        // strays outside it is noticed too.
        int drawnLeft = view_.width(), drawnRight = -1;
        for (int y = static_cast<int>(topLeft.y); y < static_cast<int>(topLeft.y + r.h); ++y)
            for (int x = 0; x < view_.width(); ++x)
                if (R(view_.PixelAt(x, y)) > 0) drawnLeft = std::min(drawnLeft, x), drawnRight = std::max(drawnRight, x);

        // Alignment is -1 for left, 0 for centre and 1 for right, which becomes a share of 0, 0.5
        // or 1 of the free width. A string 100 wide in a rectangle of 400 starts 0, 150 or 300
        // pixels in.
        float start = topLeft.x + (r.w - wholeWidth) * (text.HorizontalAlign() + 1) * 0.5f;
        EXPECT_NEAR(drawnLeft, start + inkLeft, 1) << c.text << " (" << c.alignment << ")";
        EXPECT_NEAR(drawnRight, start + inkRight, 1) << c.text << " (" << c.alignment << "): the last glyph is whole";
        // The text has to be gone before the next case, whose scan would otherwise pick up its ink
        // as well; the extra frame lets the removal take effect.
        scene().Destroy(&o);
        engine_.RunFrame(0.02f);
    }
}

TEST_F(RenderTest, ALongEntryStaysInsideItsFieldAndShowsItsEnd) {
    GameObject& o = Widget("Field", 640, 360, 300, 50);
    o.GetComponent<Image>()->color = Color::Black();
    GameObject& label = scene().CreateObject("Text", &o.transform());
    auto& rt = label.AddComponent<RectTransform>();
    rt.Stretch();
    // The label stretches over the field less 24 units of width: 276 of the 300 remain as the text
    // area.
    rt.sizeDelta = {-24, 0};
    auto& t = label.AddComponent<Text>();
    t.alignment = "MiddleLeft";
    auto& field = o.AddComponent<InputField>();
    // Far wider than the field: dots first, solid blocks at the end.
    for (int i = 0; i < 60; ++i) field.text += ".";
    // Dots leave little ink and blocks fill their cells, so the amount of white tells which end of
    // the entry is showing.
    for (int i = 0; i < 30; ++i) field.text += "█";
    engine_.RunFrame(0.02f);
    ASSERT_EQ(view_.renderer()->stats().placeholders, 0) << "the font is found";
    const UiRect area = t.Rect();
    const Vector2 tl = canvas_->CanvasToScreen({area.x, area.y + area.h}), br = canvas_->CanvasToScreen({area.x + area.w, area.y});
    int inside = 0, outside = 0;
    for (int y = 0; y < view_.height(); ++y) {
        for (int x = 0; x < view_.width(); ++x) {
            if (R(view_.PixelAt(x, y)) < 128) continue;
            // One pixel of slack on each side allows for rounding at the edges of the text area.
            const bool in = x >= tl.x - 1 && x <= br.x + 1 && y >= tl.y - 1 && y <= br.y + 1;
            ++(in ? inside : outside);
        }
    }
    EXPECT_EQ(outside, 0) << "nothing of the entry is drawn outside its text area";
    // With an area of 276 by 50 the bound is 4140 bright pixels, which a row of dots would not
    // reach.
    EXPECT_GT(inside, 0.3f * (br.x - tl.x) * (br.y - tl.y)) << "the end of the entry (the blocks) is what shows";
    EXPECT_FALSE(t.wrap) << "an entry is one line";
}

TEST_F(RenderTest, PicturesAndDotsDroppedForTheCacheBudgetLookTheSameWhenDrawnAgain) {
    // Two groups of drawings: turned and tinted pictures, and particles (frozen, so each frame
    // asks for the same dots). Each group alone is drawn with a cache that keeps everything, then
    // with a budget that holds one group's copies but not both, so showing them in turn drops
    // one group's copies for the other's and makes them again.
    struct Group {
        std::vector<Component*> parts;
        std::vector<uint32_t> reference;
    };
    auto sprite = [&](Group& g, const char* picture, Vector2 at, float turn, float scale, Color tint) {
        auto& s = scene().CreateObject(picture).AddComponent<SpriteRenderer>();
        s.sprite = picture;
        s.color = tint;
        s.transform().SetPosition({at.x, at.y, 0});
        s.transform().SetRotation(turn);
        s.transform().SetLocalScale({scale, scale});
        g.parts.push_back(&s);
    };
    auto particles = [&](Group& g, Vector2 at, float size, Color c) {
        auto& p = scene().CreateObject("Fx").AddComponent<ParticleSystem>();
        p.transform().SetPosition({at.x, at.y, 0});
        // With no start by itself and an emission rate of zero, the particles are exactly the 12
        // that Emit makes below.
        p.playOnAwake = false;
        p.emissionRate = 0;
        p.startSize = size;
        p.startSpeed = 0;
        p.shapeRadius = 1.5f;
        p.color = c;
        // Start and end colours are equal, so a particle's age can't change its look.
        p.endColor = c;
        p.simulationSpeed = 0;
        p.Emit(12);
        g.parts.push_back(&p);
    };
    Group a, b;
    sprite(a, "Halves", {-3, 1}, 30, 1.5f, Color::White());
    sprite(a, "Square", {3, 1}, 0, 0.8f, {0.4f, 1, 0.2f, 0.8f});
    particles(a, {0, -2}, 0.9f, {1, 0.5f, 0.1f, 0.7f});
    sprite(b, "Halves", {-2, -1}, -75, 2.2f, {1, 0.8f, 0.8f, 1});
    sprite(b, "Square", {4, -2}, 10, 1.3f, Color::White());
    particles(b, {1, 2}, 1.4f, {0.3f, 0.6f, 1, 0.5f});
    auto show = [&](Group& g) {
        // Enables the parts of the group asked for and disables the other's, so one group is on
        // the screen at a time.
        for (Group* each : {&a, &b})
            for (Component* c : each->parts) c->SetEnabled(each == &g);
        engine_.RunFrame(0.02f);
    };
    auto frame = [&] {
        std::vector<uint32_t> pixels;
        pixels.reserve(static_cast<size_t>(view_.width()) * view_.height());
        for (int y = 0; y < view_.height(); ++y)
            for (int x = 0; x < view_.width(); ++x) pixels.push_back(view_.PixelAt(x, y));
        return pixels;
    };
    auto differing = [](const std::vector<uint32_t>& x, const std::vector<uint32_t>& y) {
        size_t n = 0;
        // Both frames must be the same size, since the loop runs to the length of the first.
        for (size_t i = 0; i < x.size(); ++i) n += x[i] != y[i];
        return n;
    };
    ScaledTextures& cache = view_.renderer()->scaledTextures();
    // About a thousand million bytes for pictures and as much for dots, so nothing needs dropping
    // while the references are drawn.
    cache.SetBudget({1u << 30, 1u << 30});
    show(a);
    a.reference = frame();
    size_t picturesA = cache.pictureBytes(), dotsA = cache.dotBytes();
    show(b);
    b.reference = frame();
    // The first group's copies are still in the cache, so the second group's share is what was
    // added since.
    size_t picturesB = cache.pictureBytes() - picturesA, dotsB = cache.dotBytes() - dotsA;
    ASSERT_GT(picturesA, 0u);
    ASSERT_GT(dotsA, 0u);
    ASSERT_GT(dotsB, 0u);
    // Without a clear difference between the groups, the comparisons below could pass with the
    // wrong group on the screen.
    ASSERT_GT(differing(a.reference, b.reference), 10000u) << "the groups draw different pictures";

    // The larger group plus half the smaller: sizes of 600 and 400 give 800, enough for either but
    // not for the 1000 of both.
    ScaledTextures::Budget budget{std::max(picturesA, picturesB) + std::min(picturesA, picturesB) / 2,
                                  std::max(dotsA, dotsB) + std::min(dotsA, dotsB) / 2};
    cache.SetBudget(budget);
    // Read after the budget is lowered, so copies dropped by that call itself don't count toward
    // the turns below.
    size_t evictions = cache.evictions();
    for (int round = 0; round < 3; ++round) {
        for (Group* g : {&a, &b}) {
            show(*g);
            EXPECT_EQ(differing(frame(), g->reference), 0u) << "group " << (g == &a ? "a" : "b") << ", round " << round;
            EXPECT_LE(cache.pictureBytes(), budget.pictures);
            EXPECT_LE(cache.dotBytes(), budget.dots);
        }
    }
    // Three rounds of two groups are six turns, and each must drop at least one copy.
    EXPECT_GE(cache.evictions() - evictions, 6u) << "each turn made room for the other group";
}

TEST_F(RenderTest, ACameraAskedToRenderBeforeTheFirstFrameShowsItsImageInThatFrame) {
    // The minimap asks for its first image at start, before the renderer has seen its camera.
    // A red square far outside the main view, under the map camera.
    auto& s = scene().CreateObject("Box").AddComponent<SpriteRenderer>();
    s.sprite = "Square";
    s.color = {1, 0, 0, 1};
    // Far from the main camera's view, so red on the screen can only have come through the map
    // camera's texture.
    s.transform().SetPosition({100, 100, 0});
    GameObject& panel = Widget("Minimap", 640, 360, 200, 200);
    GameObject& mapCam = scene().CreateObject("Map Camera");
    mapCam.transform().SetPosition({100, 100, -10});
    auto& cam = mapCam.AddComponent<Camera>();
    cam.orthographicSize = 0.4f;  // the red square fills the view
    auto& texture = mapCam.AddComponent<CameraTexture>();
    texture.width = texture.height = 64;
    // The path names the widget above, under the canvas object, as the place where the texture
    // appears.
    texture.showIn = "Canvas/Minimap";
    // Its Start runs inside the first RunFrame. It disables the camera first, so the single
    // explicit request is the one reason for it to draw.
    struct AskAtStart : Component {
        void Start() override {
            auto* c = gameObject().GetComponent<Camera>();
            c->SetEnabled(false);
            c->Render();
        }
    };
    mapCam.AddComponent<AskAtStart>();
    engine_.RunFrame(0.02f);
    EXPECT_EQ(cam.renderCount, 1);
    // The panel already shows red in the frame in which the drawing was requested, not one frame
    // later.
    uint32_t px = view_.PixelAt(static_cast<int>(ScreenCentre(panel).x), static_cast<int>(ScreenCentre(panel).y));
    EXPECT_EQ(px & 0xFFFFFF, 0xFF0000u) << std::hex << px;
    engine_.RunFrame(0.02f);
    EXPECT_EQ(cam.renderCount, 1) << "drawn once, not again by itself";
}

TEST_F(RenderTest, TintingOnCopyKeepsOneCopyOfAFadingPictureAndShowsTheTint) {
    // How a graphics card's renderer uses the cache; the software renderer can do it too.
    ScaledTextures& cache = view_.renderer()->scaledTextures();
    // The tint is applied when a copy is drawn and not stored in the copy, so one copy can serve
    // every colour.
    cache.SetTintOnCopy(true);
    auto& s = scene().CreateObject("Fading").AddComponent<SpriteRenderer>();
    s.sprite = "Square";
    auto& p = scene().CreateObject("Fx").AddComponent<ParticleSystem>();
    p.transform().SetPosition({2, 0, 0});
    p.playOnAwake = false;
    p.emissionRate = 0;
    p.startSpeed = 0;
    // The single particle stays where it was emitted and doesn't age, so the pixel at (2, 0)
    // remains its centre.
    p.simulationSpeed = 0;
    p.startSize = 0.5f;
    p.Emit(1);
    for (float alpha : {1.0f, 0.8f, 0.6f, 0.4f, 0.2f}) {
        s.color = {1, 0.5f, 0, alpha};
        p.color = p.endColor = {0, 1, 0, alpha};
        engine_.RunFrame(0.02f);
        uint32_t px = WorldPixel({0, 0});
        // Over black a channel is its tint times alpha: at 0.6 the square's red is 153 and its
        // green about 76.
        EXPECT_NEAR(R(px), 255 * alpha, 2) << alpha;
        EXPECT_NEAR(G(px), 127 * alpha, 2) << alpha;
        EXPECT_EQ(B(px), 0) << alpha;
        uint32_t dot = WorldPixel({2, 0});
        EXPECT_NEAR(G(dot), 255 * alpha, 3) << "the dot's centre is opaque: " << alpha;
        EXPECT_EQ(R(dot), 0) << alpha;
    }
    // Five alphas on two drawings would leave ten copies if the colour were part of what tells
    // copies apart.
    EXPECT_EQ(cache.size(), 2u) << "one copy of the square and one dot, whatever their colour";
}
